import Brinvale
import QtQuick
import QtQuick.Templates as T

// A round paging button of a card row. Disabled it vanishes and takes no clicks; enabled it
// dims to 0.7 unless `bright` (the pointer is over the row).
T.AbstractButton {
    id: control
    property string iconName: "chevron-right"
    property bool bright: false

    implicitWidth: 46
    implicitHeight: 46
    // Tab reaches it; Space presses it as on every button, Return too.
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Accessible.role: Accessible.Button
    Accessible.onPressAction: clicked()
    // Paging switches visibility at once; only the hover dimming eases.
    opacity: enabled ? 1 : 0

    background: Item {
        opacity: control.bright ? 1 : 0.7
        Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.BezierSpline; easing.bezierCurve: Ui.easeOut } }

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            // Stands in for the translucent frosted material: dark, see-through.
            color: Qt.rgba(0.09, 0.09, 0.11, 0.62)
            border.width: 1
            border.color: Theme.border
        }
        Icon {
            anchors.centerIn: parent
            width: 19
            height: 19
            name: control.iconName
            color: Theme.text
            strokeWidth: 2.75
        }
    }
    FocusRing { shown: control.visualFocus; shapeRadius: 23 }
}
