import Brinvale
import QtQuick
import QtQuick.Templates as T

// The secondary button: frosted white with a hairline; `active` gives the accent label
// (e.g. a title already in My List). Hover switches at once; only the press animates.
T.AbstractButton {
    id: control
    property string iconName
    property bool iconFilled: false
    property bool active: false

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    implicitHeight: 44
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    leftPadding: 20
    rightPadding: 20
    scale: pressed ? 0.97 : 1
    Behavior on scale { NumberAnimation { duration: 120; easing.type: Easing.BezierSpline; easing.bezierCurve: Ui.easeOut } }

    contentItem: ButtonLabel {
        text: control.text
        iconName: control.iconName
        iconFilled: control.iconFilled
        color: control.active ? Theme.accent : Theme.text
        font: Fonts.system(15, Font.DemiBold)
    }

    background: Item {
        implicitHeight: 44

        GlowBox {
            objectName: "glow"
            anchors.fill: face
            cornerRadius: 12 + glowRadius
            glowRadius: 12
            color: Theme.alpha(Theme.accentGlow, 0.35)
            opacity: control.hovered ? 1 : 0
            visible: opacity > 0
        }

        Rectangle {
            id: face
            objectName: "face"
            anchors.fill: parent
            radius: 12
            border.width: 1
            border.color: control.hovered ? Theme.alpha(Theme.accentGlow, 0.65) : Theme.white(0.16)
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.white(control.hovered ? 0.17 : 0.12) }
                GradientStop { position: 1; color: Theme.white(control.hovered ? 0.06 : 0.035) }
            }
        }
    }
}
