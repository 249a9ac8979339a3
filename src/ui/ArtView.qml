import Brinvale
import QtQuick

// One artwork filling its space: a dark fill while it loads, the image cut to the space with
// `alignment`'s part kept, and the title's placeholder gradient when no image can be had.
Item {
    id: art
    property string url
    property string fallback
    property string title
    property int alignment: Qt.AlignTop | Qt.AlignHCenter
    // Corner radius of the frame; 0 cuts square.
    property real radius: 0
    property alias urgent: image.urgent
    property alias needed: image.needed

    readonly property alias image: image
    clip: radius <= 0

    // Hidden once the picture covers it: one full-size blend less per frame.
    RoundedGradient {
        anchors.fill: parent
        visible: !image.hasImage || image.fading
        radius: art.radius
        colors: Theme.skeletonFill
    }

    CachedImage {
        id: image
        anchors.fill: parent
        url: art.url
        fallback: art.fallback
        radius: art.radius
        alignment: art.alignment
        ringSize: Ui.artRingSize(art.width, art.height)
        failed: Component {
            RoundedGradient {
                objectName: "placeholder"
                radius: art.radius
                colors: Ui.placeholderColors(art.title)
            }
        }
    }
}
