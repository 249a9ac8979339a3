import Brinvale
import QtQuick

// A button's label: an optional glyph before the text, as buttons with a symbol show it.
Row {
    id: label
    property string text
    property string iconName
    property bool iconFilled: false
    property color color
    property font font
    spacing: Math.round(font.pixelSize * 0.45)

    Icon {
        visible: label.iconName !== ""
        anchors.verticalCenter: parent.verticalCenter
        width: Math.round(label.font.pixelSize * 1.15)
        height: width
        name: label.iconName
        filled: label.iconFilled
        color: label.color
        strokeWidth: label.font.weight >= Font.Bold ? 2.5 : 2.25
    }
    Text {
        textFormat: Text.PlainText
        visible: label.text !== ""
        anchors.verticalCenter: parent.verticalCenter
        text: label.text
        color: label.color
        font: label.font
    }
}
