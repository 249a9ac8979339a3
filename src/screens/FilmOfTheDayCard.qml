import Brinvale
pragma ComponentBehavior: Bound
import QtQuick

// The Home page's film-of-the-day card: artwork under a fade, the date, the title's texts and
// its two buttons.
Item {
    id: card
    required property HomeModel home
    readonly property catalogItem item: home.fotd
    objectName: "fotdCard"
    visible: home.hasFotd
    // 40 points below the card; sized by the model, as the hero slot.
    height: home.hasFotd ? 300 + 40 : 0

    // Artwork and shade, each cut to the card's rounded shape (no layer: a mask pass would
    // cost a full-screen draw under a software renderer).
    Item {
        width: parent.width
        height: 300

        ArtView {
            width: parent.width; height: 300
            radius: 20
            alignment: Qt.AlignTop | Qt.AlignHCenter
            title: card.item.name
            url: card.item.backdrop !== "" ? card.item.backdrop : card.item.poster
            fallback: card.item.poster !== "" ? card.item.poster : card.item.backdrop
        }
        Rectangle {
            width: parent.width; height: 300
            radius: 20
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Theme.alpha(Theme.background, 0.96) }
                GradientStop { position: 0.45; color: Theme.alpha(Theme.background, 0.7) }
                GradientStop { position: 0.8; color: Theme.alpha(Theme.background, 0) }
            }
        }
    }
    Rectangle {
        width: parent.width; height: 300
        radius: 20
        color: "transparent"
        border.width: 1
        border.color: Theme.border
    }
    Column {
        x: 40; width: parent.width - 80; y: (300 - height) / 2
        spacing: 8
        Text {
            textFormat: Text.PlainText
            objectName: "fotdKicker"
            text: card.home.fotdKicker
            color: Theme.accent
            font.pixelSize: 12
            font.bold: true
            font.letterSpacing: 1.6
        }
        Text {
            textFormat: Text.PlainText
            objectName: "fotdTitle"
            width: parent.width
            text: card.item.name.toUpperCase()
            color: Theme.text
            font: Fonts.displayFont(46)
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            lineHeight: 0.9
        }
        Text {
            textFormat: Text.PlainText
            text: card.item.metaLine
            color: Theme.textSecondary
            font: Fonts.system(14)
        }
        Text {
            textFormat: Text.PlainText
            width: Math.min(540, parent.width)
            text: card.item.description
            color: Theme.textSecondary
            font: Fonts.system(15)
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Item { width: 1; height: 10 - 8 }
        Row {
            spacing: 10
            PrimaryButton {
                objectName: "fotdPlay"
                text: "Play"
                iconName: "play"
                Accessible.name: "Play " + card.item.name
                onClicked: card.home.playItem(card.item)
            }
            GhostButton {
                objectName: "fotdInfo"
                text: "More info"
                iconName: "info"
                active: false
                Accessible.name: "More info about " + card.item.name
                onClicked: card.home.openItem(card.item)
            }
        }
    }
}
