import Brinvale
import QtQuick
import QtQuick.Controls

// The full-window gate of a required update: only Download update and Quit.
Rectangle {
    id: gate
    required property TessaronApp app
    property bool shown: false
    readonly property Updater updater: app.updater
    // The offer this gate shows, kept while it fades out after the offer is gone.
    property var offer: updater.offer
    property string status: ""

    color: Theme.background
    Component.onCompleted: offer = updater.offer
    Connections {
        target: gate.updater
        function onOfferChanged() { if (gate.updater.hasOffer) gate.offer = gate.updater.offer }
    }
    onShownChanged: status = ""

    // The gate takes every click meant for what lies under it.
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; hoverEnabled: true; onWheel: (w) => w.accepted = true }
    // Return is the default action wherever the focus is.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: gate.shown && gate.visible
        onActivated: gate.runDownload()
    }

    function runDownload() { status = updater.downloadFromGate() }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: Math.max(height, column.implicitHeight + 64)
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        FocusFollower { flickable: scroller }

        Column {
            id: column
            objectName: "gateColumn"
            width: Math.min(540, scroller.width - 64)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(32, (Math.max(560, scroller.height) - implicitHeight) / 2)

            SvgPicture {
                anchors.horizontalCenter: parent.horizontalCenter
                source: "qrc:/qt/qml/Brinvale/resources/logo.svg"
                width: 80
                height: 80
            }
            Item { width: 1; height: 22 }
            Text {
                textFormat: Text.PlainText
                objectName: "gateKicker"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: "UPDATE REQUIRED"
                color: Theme.accent
                font: Fonts.system(12, Font.ExtraBold)
                Component.onCompleted: font.letterSpacing = 2.2
            }
            Item { width: 1; height: 4 }
            Text {
                textFormat: Text.PlainText
                objectName: "gateTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                maximumLineCount: 2
                elide: Text.ElideRight
                text: "BRINVALE " + UpdateTexts.version(gate.offer)
                color: Theme.text
                font: Fonts.displayFont(44)
            }
            Item { width: 1; height: 12 }
            Text {
                textFormat: Text.PlainText
                objectName: "gateMessage"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                lineHeightMode: Text.FixedHeight
                lineHeight: 19 + 4
                text: "This version of Brinvale is no longer supported. Download the new version to keep watching — you stay signed in."
                      + (gate.offer.size.length > 0 ? " (" + UpdateTexts.size(gate.offer) + ")" : "")
                color: Theme.textSecondary
                font: Fonts.system(15)
            }
            Item { width: 1; height: 20; visible: notes.visible }
            Rectangle {
                id: notes
                objectName: "gateNotes"
                readonly property var lines: UpdateTexts.gateNotes(gate.offer)
                visible: lines.length > 0
                width: parent.width
                height: Math.min(170, noteColumn.implicitHeight + 28)
                radius: 14
                color: Theme.panel
                border.width: 1
                border.color: Theme.border
                Flickable {
                    anchors.fill: parent
                    anchors.margins: 1
                    contentHeight: noteColumn.implicitHeight + 28
                    clip: true
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                    Column {
                        id: noteColumn
                        x: 18
                        y: 14
                        width: notes.width - 36
                        spacing: 8
                        Repeater {
                            objectName: "gateNoteRows"
                            model: notes.lines
                            Text {
                                textFormat: Text.PlainText
                                required property string modelData
                                width: noteColumn.width
                                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                                maximumLineCount: 12
                                elide: Text.ElideRight
                                text: "•  " + modelData
                                color: Theme.textMuted
                                font: Fonts.system(14)
                            }
                        }
                    }
                }
            }
            Item { width: 1; height: 24 }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                PrimaryButton {
                    id: download
                    objectName: "gateDownload"
                    text: "Download update"
                    iconName: "circle-arrow-down"
                    onClicked: gate.runDownload()
                }
                GhostButton {
                    objectName: "gateQuit"
                    text: "Quit"
                    active: false
                    onClicked: Qt.quit()
                }
            }
            Item { width: 1; height: 14; visible: statusLine.visible }
            Text {
                textFormat: Text.PlainText
                id: statusLine
                objectName: "gateStatus"
                visible: gate.status.length > 0
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                maximumLineCount: 8
                elide: Text.ElideRight
                text: gate.status
                color: Theme.textMuted
                font: Fonts.system(13)
            }
        }
    }
}
