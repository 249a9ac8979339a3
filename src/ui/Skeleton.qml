import Brinvale
import QtQuick

// A pulsing placeholder block. Without a width it takes the width it is given.
RoundedGradient {
    id: block
    implicitHeight: 12
    radius: 8
    colors: Theme.skeletonFill
    start: Qt.point(0, 0)
    end: Qt.point(1, 1)
    opacity: 0.45
    Accessible.ignored: true

    SequentialAnimation on opacity {
        running: block.visible
        loops: Animation.Infinite
        NumberAnimation { to: 1; duration: 850; easing.type: Easing.BezierSpline; easing.bezierCurve: Ui.easeInOut }
        NumberAnimation { to: 0.45; duration: 850; easing.type: Easing.BezierSpline; easing.bezierCurve: Ui.easeInOut }
    }
}
