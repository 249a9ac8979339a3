import Brinvale
import QtQuick

// The trailer large, with its sound, over the title page: a header with the title and Close,
// then the page at 16:9 on black. Escape closes it like Close. It owns a fresh controller.
Rectangle {
    id: sheet
    required property string key
    required property string title
    required property string host
    readonly property TrailerController controller: TrailerController {}
    readonly property Item trailerWeb: web.item
    signal closed()

    implicitWidth: 960
    implicitHeight: 600
    width: Math.max(parent ? parent.width : 960, 960)
    height: Math.max(parent ? parent.height : 600, 600)
    color: "black"

    // The page below takes no input while the sheet is up.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: (wheel) => { wheel.accepted = true }
    }

    Rectangle {
        id: header
        objectName: "sheetHeader"
        width: parent.width
        height: closeButton.implicitHeight + 28
        color: Theme.background

        Text {
            textFormat: Text.PlainText
            objectName: "sheetTitle"
            anchors { left: parent.left; leftMargin: 14; right: closeButton.left; rightMargin: 14; verticalCenter: parent.verticalCenter }
            text: sheet.title + " \u00B7 Trailer"
            color: Theme.text
            font: Fonts.system(15, Font.Bold)
            elide: Text.ElideRight
        }
        GhostButton {
            id: closeButton
            objectName: "closeButton"
            anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
            text: "Close"
            active: false
            Accessible.name: "Close"
            onClicked: sheet.close()
        }
    }

    Item {
        id: stage
        anchors { top: header.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        readonly property real fitWidth: Math.min(width, height * 16 / 9)

        Loader {
            id: web
            objectName: "sheetTrailer"
            width: stage.fitWidth
            height: stage.fitWidth * 9 / 16
            anchors.centerIn: parent
            Component.onCompleted: setSource("TrailerWeb.qml", {
                key: sheet.key, background: false, controller: sheet.controller, host: sheet.host })
        }
    }

    Shortcut {
        sequence: StandardKey.Cancel
        onActivated: sheet.close()
    }

    // The page goes silent at once, then the title page takes the sheet down.
    function close() {
        if (web.item)
            web.item.dismantle()
        sheet.closed()
    }
}
