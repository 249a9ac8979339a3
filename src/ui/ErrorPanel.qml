import Brinvale
import QtQuick

// The opaque full-area message of a page whose main read failed, with one retry button.
// Callers anchor it over the whole page; nothing under it shows through or takes input.
Rectangle {
    id: panel
    property string title
    property string message
    property string action: "Try again"
    signal retry()

    color: Theme.background

    // Swallow the pointer so the page underneath stays inert.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => wheel.accepted = true
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, Math.max(titleText.implicitWidth, messageText.implicitWidth, button.implicitWidth))
        spacing: 12

        Icon {
            objectName: "symbol"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: 40
            name: "triangle-alert"
            filled: true
            color: Theme.accent
        }
        Text {
            textFormat: Text.PlainText
            id: titleText
            objectName: "title"
            width: parent.width
            text: panel.title.toUpperCase()
            color: Theme.text
            font: Fonts.displayFont(34)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text {
            textFormat: Text.PlainText
            id: messageText
            objectName: "message"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, 460)
            text: panel.message
            color: Theme.textMuted
            font: Fonts.system(15)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        // The button sits 10 points further down than the column's spacing.
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: button.width
            height: button.height + 10
            PrimaryButton {
                id: button
                objectName: "retryButton"
                y: 10
                text: panel.action
                onClicked: panel.retry()
            }
        }
    }
}
