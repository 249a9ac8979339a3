pragma ComponentBehavior: Bound
import Brinvale
import QtQuick
import QtQuick.Controls

// The one window: always dark, accent-tinted, with the Go menu.
ApplicationWindow {
    id: window
    required property TessaronApp app

    title: "Brinvale"
    // The content area is 1360 x 860; the in-window menu bar comes on top of that.
    width: 1360
    height: 860 + (menuBar ? menuBar.implicitHeight : 0)
    minimumWidth: 1000
    minimumHeight: 640 + (menuBar ? menuBar.implicitHeight : 0)
    visible: true
    color: Theme.background

    palette.window: Theme.surface
    palette.windowText: Theme.text
    palette.base: Theme.panel
    palette.text: Theme.text
    palette.button: Theme.raised
    palette.buttonText: Theme.text
    palette.highlight: Theme.accent
    palette.highlightedText: Theme.onAccent
    palette.mid: Theme.border
    palette.light: Theme.raised
    palette.dark: Theme.background

    // A menu item with its shortcut written at its trailing edge, as desktop menus show them.
    component GoItem: MenuItem {
        id: goItem
        property string keysText: action ? Ui.keySequenceText(String(action.shortcut)) : ""
        contentItem: Item {
            implicitWidth: label.implicitWidth + 40 + keys.implicitWidth
            implicitHeight: Math.max(label.implicitHeight, keys.implicitHeight)
            Text {
                textFormat: Text.PlainText
                id: label
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: goItem.text
                font: goItem.font
                color: goItem.highlighted ? Theme.onAccent : Theme.text
            }
            Text {
                textFormat: Text.PlainText
                id: keys
                objectName: "shortcutText"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: goItem.keysText
                font: goItem.font
                color: goItem.highlighted ? Theme.onAccent : Theme.textMuted
            }
        }
    }

    menuBar: MenuBar {
        Menu {
            id: goMenu
            objectName: "goMenu"
            title: "Go"
            // One item per section with a shortcut, from the sections' table.
            Instantiator {
                model: TabListModel { menuOnly: true }
                delegate: GoItem {
                    id: tabItem
                    required property int tab
                    required property string title
                    required property string shortcut
                    action: Action {
                        text: tabItem.title
                        shortcut: tabItem.shortcut
                        onTriggered: window.app.goTo(tabItem.tab)
                    }
                }
                onObjectAdded: (index, object) => goMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => goMenu.removeItem(object)
            }
            MenuSeparator {}
            GoItem {
                action: Action { text: "Back"; shortcut: "Ctrl+["; onTriggered: window.app.goBack() }
            }
        }
    }

    RootView {
        anchors.fill: parent
        app: window.app
    }
}
