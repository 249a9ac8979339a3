import Brinvale
import QtQuick

// The keyboard focus ring: an accent outline just outside its parent's shape.
Rectangle {
    property bool shown: parent ? parent.activeFocus : false
    property real shapeRadius: 12

    anchors.fill: parent
    anchors.margins: -3
    radius: shapeRadius + 3
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    visible: shown
}
