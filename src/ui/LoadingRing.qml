import Brinvale
import QtQuick

// The spinning accent arc, optionally with a breathing play glyph in the middle.
Item {
    id: ring
    property real size: 40
    property bool glyph: false
    readonly property real lineWidth: size / 18

    width: size
    height: size
    Accessible.role: Accessible.Animation
    Accessible.name: "Loading"

    // The stroke is centred on the circle's edge, so both layers reach half a line outside.
    Rectangle {
        anchors.centerIn: parent
        width: ring.size + ring.lineWidth
        height: width
        radius: width / 2
        color: "transparent"
        border.width: ring.lineWidth
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }

    RingArc {
        objectName: "arc"
        anchors.centerIn: parent
        width: ring.size + ring.lineWidth
        height: width
        lineWidth: ring.lineWidth
        trim: 0.72
        color: Theme.accent

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1100
            loops: Animation.Infinite
            running: ring.visible
        }
    }

    // The glyph only for rings that show it.
    Loader {
        objectName: "glyph"
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: ring.size * 0.03
        active: ring.glyph
        visible: active
        sourceComponent: Icon {
            name: "play"
            filled: true
            color: Theme.accent
            width: ring.size * 0.28
            height: width
            opacity: 0.45

            SequentialAnimation on opacity {
                running: ring.visible
                loops: Animation.Infinite
                NumberAnimation { to: 1; duration: 760; easing.type: Easing.BezierSpline; easing.bezierCurve: Ui.easeInOut }
                NumberAnimation { to: 0.45; duration: 760; easing.type: Easing.BezierSpline; easing.bezierCurve: Ui.easeInOut }
            }
        }
    }
}
