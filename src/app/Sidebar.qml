pragma ComponentBehavior: Bound
import Brinvale
import QtQuick

// The left column: brand header, one row per section, and the account chip.
Rectangle {
    id: sidebar
    required property TessaronApp app
    readonly property AppModel model: app.model
    readonly property Api api: app.api
    property alias hoverState: hover

    color: Theme.surface

    SidebarModel { id: hover }

    Column {
        id: header
        width: 232
        anchors { top: parent.top; left: parent.left }

        // The logo and wordmark centre on each other, 34 points below the top.
        Item {
            width: parent.width
            height: 34 + brand.height + 22
            Row {
                id: brand
                x: 18
                y: 34
                spacing: 12
                SvgPicture {
                    objectName: "logo"
                    source: "qrc:/qt/qml/Brinvale/resources/logo.svg"
                    width: 40
                    height: 40
                    anchors.verticalCenter: parent.verticalCenter
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        textFormat: Text.PlainText
                        text: "BRINVALE"
                        color: Theme.text
                        font: Fonts.displayFont(22)
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: "MOVIES & TV SHOWS"
                        color: Theme.textMuted
                        font: Fonts.system(9, Font.Bold)
                    }
                }
            }
        }

        Column {
            x: 10
            width: parent.width - 20
            spacing: 4
            Repeater {
                model: TabListModel {}
                delegate: Rectangle {
                    id: row
                    required property int tab
                    required property string title
                    required property string icon
                    readonly property bool selected: sidebar.model.tab === tab
                    readonly property bool hovered: hover.hovered === tab
                    readonly property color tint: selected ? Theme.accent
                                                           : hovered ? Theme.text : Theme.textSecondary
                    objectName: "row" + tab
                    width: parent.width
                    height: 42
                    radius: 12
                    color: selected ? Theme.alpha(Theme.accent, 0.14)
                                    : hovered ? Theme.white(0.07) : "transparent"

                    activeFocusOnTab: true
                    Keys.onReturnPressed: sidebar.model.select(row.tab)
                    Keys.onEnterPressed: sidebar.model.select(row.tab)
                    Keys.onSpacePressed: sidebar.model.select(row.tab)
                    Accessible.role: Accessible.PageTab
                    Accessible.name: row.title
                    Accessible.selected: row.selected
                    Accessible.onPressAction: sidebar.model.select(row.tab)

                    FocusRing { shapeRadius: 12 }
                    Row {
                        x: 14
                        spacing: 12
                        anchors.verticalCenter: parent.verticalCenter
                        Item {
                            width: 22
                            height: 18
                            Icon {
                                anchors.centerIn: parent
                                width: 17
                                height: 17
                                name: row.icon
                                color: row.tint
                                filled: true
                            }
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: row.title
                            color: row.tint
                            font: Fonts.system(14, Font.DemiBold)
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onEntered: hover.rowEntered(row.tab)
                        onExited: hover.rowExited(row.tab)
                        onClicked: sidebar.model.select(row.tab)
                    }
                }
            }
        }
    }

    // The account chip, at the bottom.
    Rectangle {
        id: chip
        objectName: "accountChip"
        readonly property bool signedIn: sidebar.api.signedIn
        readonly property string name: hover.chipName(sidebar.api.userName)
        anchors { left: parent.left; bottom: parent.bottom; leftMargin: 12; bottomMargin: 18 }
        width: 232 - 24
        height: 38 + 20
        radius: 14
        color: Theme.white(0.04)
        border.width: 1
        border.color: hover.chipHover ? Theme.alpha(Theme.accent, 0.5) : Theme.hairline

        Row {
            x: 10
            spacing: 12
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                width: 38
                height: 38
                radius: 19
                color: Theme.alpha(Theme.accent, 0.14)
                // A gradient switched on by a binding is not redrawn on Qt 6.4: keep a gradient
                // circle of its own and show it while signed in.
                Rectangle {
                    anchors.fill: parent
                    radius: parent.radius
                    visible: chip.signedIn
                    gradient: Gradient {
                        GradientStop { position: 0; color: Theme.accentLight }
                        GradientStop { position: 0.5; color: Theme.accent }
                        GradientStop { position: 1; color: Theme.accentDeep }
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "avatarLetter"
                    visible: chip.signedIn
                    anchors.centerIn: parent
                    text: hover.avatarLetter(sidebar.api.userName)
                    color: Theme.onAccent
                    font: Fonts.system(15, Font.Bold)
                }
                Icon {
                    visible: !chip.signedIn
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    name: "user"
                    filled: true
                    color: Theme.accent
                }
            }
            Column {
                spacing: 1
                anchors.verticalCenter: parent.verticalCenter
                width: chip.width - 38 - 12 - 20
                Text {
                    textFormat: Text.PlainText
                    objectName: "chipTitle"
                    width: parent.width
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: chip.signedIn ? chip.name : "Sign in"
                    color: chip.signedIn ? Theme.text : Theme.accent
                    font: Fonts.system(14, Font.DemiBold)
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "chipSubtitle"
                    width: parent.width
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: chip.signedIn ? "My account" : "Sync your list on every device"
                    color: Theme.textMuted
                    font: Fonts.system(11)
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onContainsMouseChanged: hover.chipHover = containsMouse
            onClicked: sidebar.model.select(Tab.Account)
        }
    }
}
