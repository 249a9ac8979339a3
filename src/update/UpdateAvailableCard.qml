import Brinvale
import QtQuick

// The small card announcing an optional update, with Update and Later.
Item {
    id: card
    required property TessaronApp app
    property bool shown: false
    readonly property Updater updater: app.updater
    // The offer this card shows, kept while it slides out after Update or Later.
    property var offer: updater.offer
    Component.onCompleted: offer = updater.offer
    Connections {
        target: card.updater
        function onOfferChanged() { if (card.updater.hasOffer) card.offer = card.updater.offer }
    }

    width: 380
    height: body.implicitHeight + 36

    // The panel's shadow, 8 points down, blurred 22 points (no offscreen pass).
    ShadowBox {
        y: 8
        width: panel.width
        height: panel.height
        blurRadius: 22
        cornerRadius: panel.radius
        color: Qt.rgba(0, 0, 0, 0.55)
    }
    Rectangle {
        id: panel
        anchors.fill: parent
        radius: 16
        color: Theme.raised
        border.width: 1
        border.color: Theme.alpha(Theme.accent, 0.5)
    }

    Column {
        id: body
        x: 20
        y: 18
        width: parent.width - 40
        Text {
            textFormat: Text.PlainText
            objectName: "cardKicker"
            width: parent.width
            elide: Text.ElideRight
            text: "UPDATE AVAILABLE"
            color: Theme.accent
            font: Fonts.system(11, Font.ExtraBold)
            Component.onCompleted: font.letterSpacing = 2
        }
        Item { width: 1; height: 6 }
        Text {
            textFormat: Text.PlainText
            objectName: "cardHeadline"
            width: parent.width
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            maximumLineCount: 3
            elide: Text.ElideRight
            text: "Brinvale " + UpdateTexts.version(card.offer) + " is ready to install"
            color: Theme.text
            font: Fonts.system(18, Font.Bold)
        }
        Item { width: 1; height: 10; visible: notes.visible }
        Column {
            id: notes
            readonly property var lines: UpdateTexts.cardNotes(card.offer)
            visible: lines.length > 0
            width: parent.width
            spacing: 4
            Repeater {
                objectName: "cardNoteRows"
                model: notes.lines
                Text {
                    textFormat: Text.PlainText
                    required property string modelData
                    width: notes.width
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    text: "•  " + modelData
                    color: Theme.textMuted
                    font: Fonts.system(13)
                }
            }
        }
        Item { width: 1; height: 16 }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            PrimaryButton {
                objectName: "cardUpdate"
                text: "Update"
                iconName: "circle-arrow-down"
                focusPolicy: Qt.NoFocus
                onClicked: card.updater.updateFromCard()
            }
            GhostButton {
                objectName: "cardLater"
                text: "Later"
                active: false
                focusPolicy: Qt.NoFocus
                onClicked: card.updater.postpone()
            }
        }
    }
}
