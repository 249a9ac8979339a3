import Brinvale
import QtQuick
import QtQuick.Templates as T

// A capsule choice chip; `on` is the selected look. No hover effect, no animation.
T.AbstractButton {
    id: control
    property bool on: false

    focusPolicy: Qt.StrongFocus
    implicitHeight: 38
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    leftPadding: 16
    rightPadding: 16
    scale: pressed ? 0.97 : 1

    contentItem: Text {
        textFormat: Text.PlainText
        text: control.text
        color: control.on ? Theme.onAccent : Theme.textSecondary
        font: Fonts.system(14, Font.DemiBold)
        verticalAlignment: Text.AlignVCenter
    }

    background: Item {
        implicitHeight: 38

        GlowBox {
            objectName: "glow"
            visible: control.on
            anchors.fill: face
            anchors.topMargin: 3
            anchors.bottomMargin: -3
            glowRadius: 8
            cornerRadius: face.radius + glowRadius
            color: Theme.alpha(Theme.accentGlow, 0.5)
        }

        Rectangle {
            id: face
            objectName: "face"
            anchors.fill: parent
            radius: height / 2
            color: Theme.panel
            gradient: control.on ? onGradient : null
            border.width: 1
            border.color: control.on ? "transparent" : Theme.border

            Gradient {
                id: onGradient
                GradientStop { position: 0; color: Theme.accentLight }
                GradientStop { position: 1; color: Theme.accent }
            }
        }
    }
}
