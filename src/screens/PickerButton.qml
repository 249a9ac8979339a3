import Brinvale
import QtQuick
import QtQuick.Templates as T

// A filter chip (genre or year) with its popover of values and title counts. The choice
// belongs to the owner: `picked` reports it, and the owner's value comes back in `value`.
Item {
    id: picker
    property string label
    property string allLabel
    property var values: []
    property int columns: 2
    property string value
    property var counts: null
    signal picked(string value)

    readonly property PickerState logic: pickerState
    readonly property alias popover: popover

    implicitWidth: chip.implicitWidth
    implicitHeight: 42

    PickerState {
        id: pickerState
        label: picker.label
        allLabel: picker.allLabel
        values: picker.values
        columns: picker.columns
        value: picker.value
        counts: picker.counts
        onPicked: (v) => picker.picked(v)
        onOpenChanged: open ? popover.open() : popover.close()
    }

    T.AbstractButton {
        id: chip
        objectName: "chip"
        height: 42
        implicitWidth: chipRow.implicitWidth + 28
        focusPolicy: Qt.StrongFocus
        Accessible.name: picker.label + ": " + pickerState.choiceText
        onClicked: pickerState.toggle()

        background: Rectangle {
            radius: 12
            color: picker.value !== "" ? Theme.alpha(Theme.accent, 0.14) : Theme.panel
            border.width: 1
            border.color: pickerState.open ? Theme.accent : Theme.border
        }
        contentItem: Item {
            Row {
                id: chipRow
                anchors.centerIn: parent
                spacing: 10
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: picker.label.toUpperCase()
                    color: Theme.textMuted
                    font: Fonts.system(11, Font.Bold)
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "choice"
                    anchors.verticalCenter: parent.verticalCenter
                    text: pickerState.choiceText
                    color: picker.value !== "" ? Theme.accent : Theme.text
                    font: Fonts.system(14, Font.Bold)
                }
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 12
                    height: 12
                    name: "chevron-down"
                    color: Theme.accent
                    strokeWidth: 3
                }
            }
        }
    }

    // Opens below the chip, its arrow on the chip's bottom edge.
    T.Popup {
        id: popover
        objectName: "popover"
        parent: chip
        x: Math.round((chip.width - width) / 2)
        y: chip.height + 10
        width: pickerState.popoverWidth
        implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
        padding: 20
        modal: false
        focus: true
        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
        onClosed: pickerState.open = false

        background: Item {
            Rectangle {
                objectName: "arrow"
                width: 16
                height: 16
                rotation: 45
                x: popover.width / 2 - width / 2
                y: -8
                color: Theme.panel
                border.width: 1
                border.color: Theme.border
            }
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: Theme.panel
                border.width: 1
                border.color: Theme.border
            }
            // Covers the arrow's lower half so it joins the panel.
            Rectangle {
                x: popover.width / 2 - 10
                y: 1
                width: 20
                height: 10
                color: Theme.panel
            }
        }

        contentItem: Column {
            objectName: "popoverContent"
            spacing: 4

            Text {
                textFormat: Text.PlainText
                text: "FILTER"
                color: Theme.accent
                font.pixelSize: 12
                font.bold: true
                font.letterSpacing: 1.6
            }
            Text {
                textFormat: Text.PlainText
                text: picker.label.toUpperCase()
                color: Theme.text
                font: Fonts.displayFont(34)
            }
            Text {
                textFormat: Text.PlainText
                objectName: "countLine"
                text: pickerState.countLine
                color: Theme.textMuted
                font: Fonts.system(13)
            }
            Item {
                width: parent.width
                height: allCell.height + 12
                PickerCell {
                    id: allCell
                    objectName: "allCell"
                    y: 12
                    width: parent.width
                    picker: pickerState
                    cellLabel: picker.allLabel
                    cellValue: ""
                }
            }
            Flickable {
                id: scroller
                objectName: "valueScroller"
                width: parent.width
                height: Math.min(360, valueGrid.height + 12)
                contentHeight: valueGrid.height + 12
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                Grid {
                    id: valueGrid
                    objectName: "valueGrid"
                    y: 6
                    width: scroller.width
                    columns: pickerState.columns
                    columnSpacing: 10
                    rowSpacing: 10
                    readonly property real cellWidth: (width - (columns - 1) * columnSpacing) / Math.max(1, columns)

                    Repeater {
                        model: pickerState.values
                        PickerCell {
                            required property string modelData
                            width: valueGrid.cellWidth
                            picker: pickerState
                            cellLabel: modelData
                            cellValue: modelData
                        }
                    }
                }

                Rectangle {
                    visible: scroller.contentHeight > scroller.height
                    x: scroller.width - 4
                    y: scroller.contentY + scroller.visibleArea.yPosition * scroller.height
                    width: 3
                    height: scroller.visibleArea.heightRatio * scroller.height
                    radius: 1.5
                    color: Theme.white(0.3)
                }
            }
        }
    }
}
