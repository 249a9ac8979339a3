import Brinvale
import QtQuick

// A card-shaped placeholder: the artwork block and two caption lines.
Column {
    id: card
    property real artHeight: 279
    width: 186
    spacing: 0

    Skeleton { objectName: "art"; width: card.width; height: card.artHeight; radius: 14 }
    Item { width: 1; height: 12 }
    Skeleton { objectName: "title"; width: card.width * 0.75; height: 12; radius: 6 }
    Item { width: 1; height: 7 }
    Skeleton { objectName: "subtitle"; width: card.width * 0.4; height: 10; radius: 5 }
}
