import Brinvale
import QtQuick

// The capsule at the bottom centre of the window; it slides in from the bottom edge.
Rectangle {
    id: toast
    required property AppModel model
    property real bottomY
    readonly property bool shown: model.hasToast
    property string shownText

    // Keep the last text while it slides out.
    Connections {
        target: toast.model
        function onToastChanged() { if (toast.model.hasToast) toast.shownText = toast.model.toast }
    }

    width: label.implicitWidth + 36
    height: label.implicitHeight + 24
    radius: 12
    color: Theme.alpha(Theme.raised, 0.82)
    border.color: Theme.border
    border.width: 1
    y: shown ? bottomY - height : bottomY + 40
    opacity: shown ? 1 : 0
    visible: opacity > 0
    Behavior on y { NumberAnimation { duration: toast.shown ? 200 : 300; easing.type: toast.shown ? Easing.OutCubic : Easing.InCubic } }
    Behavior on opacity { NumberAnimation { duration: toast.shown ? 200 : 300 } }

    Text {
        textFormat: Text.PlainText
        id: label
        objectName: "toastText"
        anchors.centerIn: parent
        text: toast.shownText
        color: Theme.text
        font: Fonts.system(14, Font.DemiBold)
    }
}
