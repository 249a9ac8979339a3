import Brinvale
import QtQuick

// One episode: its number (or a check once watched), its name, its progress, and a click
// anywhere plays it.
Rectangle {
    id: row
    required property episode episode
    required property string title
    required property string subtitle
    required property real fraction
    required property bool showBar
    signal play()

    readonly property bool hover: mouse.containsMouse
    implicitHeight: content.implicitHeight + 24
    radius: 14
    color: Theme.panel
    border.width: 1
    border.color: hover ? Theme.accent : Theme.hairline
    Accessible.role: Accessible.Button
    Accessible.name: row.title

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.play()
    }

    Row {
        id: content
        anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
        spacing: 16

        Rectangle {
            objectName: "badge"
            width: 46
            height: 46
            radius: 12
            anchors.verticalCenter: parent.verticalCenter
            color: row.episode.watched ? Theme.alpha(Theme.green, 0.16) : Theme.raised
            Icon {
                visible: row.episode.watched
                anchors.centerIn: parent
                width: 16
                height: 16
                name: "check"
                color: Theme.green
            }
            Text {
                textFormat: Text.PlainText
                visible: !row.episode.watched
                anchors.centerIn: parent
                text: row.episode.number
                color: Theme.textSecondary
                font: Fonts.boldFont(22)
            }
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            width: row.width - 46 - 16 * 3 - 16 - 32

            Text {
                textFormat: Text.PlainText
                objectName: "episodeTitle"
                width: parent.width
                text: row.title
                color: Theme.text
                font: Fonts.system(16, Font.DemiBold)
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                textFormat: Text.PlainText
                objectName: "episodeSubtitle"
                text: row.subtitle
                color: row.episode.watched ? Theme.green : Theme.textMuted
                font: Fonts.system(13)
            }
            Item {
                visible: row.showBar
                width: 360
                height: row.showBar ? 7 : 0
                Rectangle {
                    y: 4
                    width: 360
                    height: 3
                    radius: 1.5
                    color: Theme.border
                    Rectangle {
                        objectName: "progressFill"
                        width: parent.width * row.fraction
                        height: 3
                        radius: 1.5
                        color: Theme.accent
                    }
                }
            }
        }
    }

    Icon {
        anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
        width: 16
        height: 16
        name: "play"
        filled: true
        color: Theme.accent
    }
}
