import Brinvale
import QtQuick
import QtQuick.Templates as T

// The call-to-action button: accent gradient with gloss, a sheen that sweeps across every few
// seconds (not with reduced motion), an outline and a glow that brighten on hover.
T.AbstractButton {
    id: control
    property string iconName
    property bool iconFilled: true
    readonly property bool reduceMotion: Ui.reduceMotion
    readonly property bool sheenRunning: sheenAnimation.running

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    implicitHeight: 44
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    leftPadding: 22
    rightPadding: 22
    scale: pressed ? 0.97 : 1
    Behavior on scale { NumberAnimation { duration: 120; easing.type: Easing.BezierSpline; easing.bezierCurve: Ui.easeOut } }

    contentItem: ButtonLabel {
        text: control.text
        iconName: control.iconName
        iconFilled: control.iconFilled
        color: Theme.onAccent
        font: Fonts.system(15, Font.Bold)
    }

    background: Item {
        implicitHeight: 44

        GlowBox {
            objectName: "glow"
            anchors.fill: face
            anchors.topMargin: 6
            anchors.bottomMargin: -6
            cornerRadius: 12 + glowRadius
            glowRadius: control.hovered ? 16 : 11
            color: Theme.alpha(Theme.accentGlow, control.hovered ? 0.75 : 0.5)
            Behavior on glowRadius { NumberAnimation { duration: 150; easing.type: Easing.BezierSpline; easing.bezierCurve: Ui.easeOut } }
            Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.BezierSpline; easing.bezierCurve: Ui.easeOut } }
        }

        Rectangle {
            id: face
            objectName: "face"
            anchors.fill: parent
            radius: 12
            gradient: Gradient {
                GradientStop {
                    position: 0
                    color: control.hovered ? Theme.srgb(255, 240, 199) : Theme.accentLight
                    Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.BezierSpline; easing.bezierCurve: Ui.easeOut } }
                }
                GradientStop {
                    position: 0.5
                    color: control.hovered ? Theme.accentLight : Theme.accent
                    Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.BezierSpline; easing.bezierCurve: Ui.easeOut } }
                }
                GradientStop {
                    position: 1
                    color: control.hovered ? Theme.accent : Theme.accentDeep
                    Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.BezierSpline; easing.bezierCurve: Ui.easeOut } }
                }
            }
        }

        // Gloss on the upper third.
        Rectangle {
            anchors.fill: parent
            radius: 12
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.45) }
                GradientStop { position: 0.35; color: Qt.rgba(1, 1, 1, 0) }
            }
        }

        // The sheen: a slanted light band crossing the face, cut to its rounded shape.
        SheenBand {
            id: sheen
            objectName: "sheen"
            anchors.fill: parent
            radius: 12
            bandWidth: 0.45
            angle: 20
            peak: 0.5
            travel: -0.6
            opacity: control.reduceMotion ? 0 : 1
            visible: opacity > 0

            SequentialAnimation {
                id: sheenAnimation
                running: !control.reduceMotion && control.visible
                loops: Animation.Infinite
                onRunningChanged: if (!running) sheen.travel = -0.6
                PropertyAction { target: sheen; property: "travel"; value: -0.6 }
                PauseAnimation { duration: 1200 }
                NumberAnimation {
                    target: sheen; property: "travel"; from: -0.6; to: 1.3; duration: 1400
                    easing.type: Easing.BezierSpline; easing.bezierCurve: Ui.easeInOut
                }
            }
        }

        Rectangle {
            objectName: "outline"
            anchors.fill: parent
            radius: 12
            color: "transparent"
            border.width: 1
            border.color: Theme.alpha(Theme.accentGlow, control.hovered ? 0.9 : 0.55)
            Behavior on border.color { ColorAnimation { duration: 150; easing.type: Easing.BezierSpline; easing.bezierCurve: Ui.easeOut } }
        }
    }
}
