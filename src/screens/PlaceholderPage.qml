import Brinvale
import QtQuick

// A page that is not built yet: the shared page frame with its kicker and title.
Rectangle {
    id: page
    property string kicker
    property string heading
    property string note
    property bool showBack: false
    signal back()

    color: Theme.background

    Column {
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 44; topMargin: 40 }
        spacing: 6

        GhostButton {
            visible: page.showBack
            text: "Back"
            iconName: "chevron-left"
            active: false
            onClicked: page.back()
        }
        Text {
            textFormat: Text.PlainText
            text: page.kicker
            color: Theme.accent
            font.pixelSize: 12
            font.bold: true
            font.letterSpacing: 1.6
        }
        Text {
            textFormat: Text.PlainText
            objectName: "pageHeading"
            text: page.heading
            color: Theme.text
            font: Fonts.displayFont(44)
        }
        Text {
            textFormat: Text.PlainText
            text: page.note
            color: Theme.textMuted
            font: Fonts.system(14)
        }
    }
}
