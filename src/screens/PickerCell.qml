import Brinvale
import QtQuick
import QtQuick.Templates as T

// One choice of the filter popover: a capsule with the value and its title count.
Item {
    id: cell
    required property PickerState picker
    required property string cellLabel
    required property string cellValue
    readonly property bool selected: picker.value === cellValue
    readonly property bool disabled: picker.disabledFor(cellValue, picker.counts, picker.value)
    readonly property bool hasCount: picker.hasCountFor(cellValue, picker.counts)
    readonly property string countText: picker.countTextFor(cellValue, picker.counts)
    readonly property bool hovered: hover.hovered

    implicitHeight: 44
    height: 44
    opacity: disabled ? 0.4 : 1

    // On the wrapper, so a disabled cell still shows its help text.
    HoverHandler { id: hover }

    T.AbstractButton {
        id: button
        objectName: "cellButton"
        anchors.fill: parent
        enabled: !cell.disabled
        focusPolicy: Qt.StrongFocus
        Accessible.name: cell.hasCount ? cell.cellLabel + ", " + cell.countText : cell.cellLabel
        onClicked: cell.picker.select(cell.cellValue)

        background: Rectangle {
            radius: height / 2
            color: cell.selected ? Theme.accent : Theme.surface
            border.width: 1
            border.color: cell.selected ? "transparent" : Theme.border
        }
        contentItem: Item {
            Row {
                anchors.centerIn: parent
                spacing: 6
                width: Math.min(implicitWidth, cell.width - 16)
                Text {
                    textFormat: Text.PlainText
                    objectName: "cellText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: cell.cellLabel
                    color: cell.selected ? Theme.onAccent : Theme.text
                    font: Fonts.system(14, Font.Bold)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    width: Math.min(implicitWidth, cell.width - 16 - (countLabel.visible ? countLabel.implicitWidth + 6 : 0))
                }
                Text {
                    textFormat: Text.PlainText
                    id: countLabel
                    objectName: "cellCount"
                    visible: cell.hasCount
                    anchors.verticalCenter: parent.verticalCenter
                    text: cell.countText
                    color: cell.selected ? Theme.onAccent : Theme.text
                    opacity: 0.6
                    font: Fonts.system(11, Font.DemiBold)
                }
            }
        }
    }

    T.ToolTip {
        objectName: "help"
        parent: cell
        visible: cell.disabled && cell.hovered
        text: "No titles here yet"
        y: -height - 6
        x: (cell.width - width) / 2
        padding: 6
        contentItem: Text {
            textFormat: Text.PlainText
            text: "No titles here yet"
            color: Theme.text
            font: Fonts.system(12)
        }
        background: Rectangle {
            radius: 6
            color: Theme.raised
            border.width: 1
            border.color: Theme.border
        }
    }
}
