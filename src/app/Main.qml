import Brinvale
import QtQuick
import QtQuick.Controls

// The one window: always dark, accent-tinted, with the Go menu.
ApplicationWindow {
    id: window
    required property TessaronApp app

    title: "Brinvale"
    width: 1360
    height: 860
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

    menuBar: MenuBar {
        Menu {
            title: "Go"
            Action { text: "Home"; shortcut: "Ctrl+1"; onTriggered: window.app.goTo(Tab.Home) }
            Action { text: "Spotlight"; shortcut: "Ctrl+2"; onTriggered: window.app.goTo(Tab.Spotlight) }
            Action { text: "Movies"; shortcut: "Ctrl+3"; onTriggered: window.app.goTo(Tab.Movies) }
            Action { text: "TV Series"; shortcut: "Ctrl+4"; onTriggered: window.app.goTo(Tab.Series) }
            Action { text: "Search"; shortcut: "Ctrl+F"; onTriggered: window.app.goTo(Tab.Search) }
            Action { text: "My List"; shortcut: "Ctrl+L"; onTriggered: window.app.goTo(Tab.Library) }
            MenuSeparator {}
            Action { text: "Back"; shortcut: "Ctrl+["; onTriggered: window.app.goBack() }
        }
    }

    RootView {
        anchors.fill: parent
        app: window.app
    }
}
