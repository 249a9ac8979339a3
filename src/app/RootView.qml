import Brinvale
import QtQuick

// Sidebar and navigation stack, with the update overlays and the toast above everything.
Item {
    id: root
    required property TessaronApp app
    readonly property AppModel model: app.model
    readonly property Updater updater: app.updater
    readonly property bool sidebarShown: !model.playing

    // The start-up task runs once the window is on screen, so its network set-up never delays
    // the first frame.
    property bool started: false
    Connections {
        target: root.Window.window
        enabled: !root.started
        function onFrameSwapped() {
            root.started = true
            root.app.start()
        }
    }

    Sidebar {
        id: sidebar
        objectName: "sidebar"
        app: root.app
        readonly property real openWidth: 232
        width: root.sidebarShown ? openWidth : 0
        clip: true
        anchors { top: parent.top; bottom: parent.bottom; left: parent.left }
        Behavior on width {
            NumberAnimation { duration: 250; easing.type: Easing.BezierSpline; easing.bezierCurve: Ui.easeInOut }
        }
    }

    // The navigation stack: the section's screen, and every pushed page over it.
    Rectangle {
        id: detail
        objectName: "detail"
        // The player draws its video under the items, which must leave its stage clear.
        color: root.model.playing ? "transparent" : Theme.background
        anchors { top: parent.top; bottom: parent.bottom; left: sidebar.right; right: parent.right }
        // Under the update gate nothing of the pages takes input, their shortcuts included.
        enabled: !gate.shown

        Loader {
            id: screen
            objectName: "screen"
            anchors { top: parent.top; bottom: parent.bottom; right: parent.right }
            visible: root.model.path.count === 0
            // Always laid out beside the open sidebar, and left as it is while a page covers it:
            // the sidebar folding away for the player, and unfolding after it, would lay the
            // screen out again twice and shape all its pictures anew for each size.
            // It takes its width only once the window's content has its height too (the window
            // sets them one after the other): laid out at a width alone, Home would shape its hero
            // pictures for a height it never has, and decode them twice.
            Binding on width { value: root.width - sidebar.openWidth; when: screen.visible && root.height > 0; restoreMode: Binding.RestoreNone }
            // A new component per tab, so the screen is built afresh with fresh state.
            sourceComponent: root.screenFor(builtFor < 0 ? root.model.tab : builtFor)
            property int builtFor: -1
            Connections {
                target: root.model
                function onTabChanged() { screen.rebuild() }
            }
            function rebuild() {
                active = false
                builtFor = root.model.tab
                active = true
            }
            Component.onCompleted: builtFor = root.model.tab
        }

        // One page per pushed route; only the top one shows.
        Repeater {
            model: root.model.path
            delegate: Loader {
                id: page
                required property int index
                required property string kind
                required property var titleId
                required property var playId
                required property var playEpisode
                anchors.fill: parent
                visible: index === root.model.path.count - 1
                sourceComponent: kind === "title" ? titlePage : playerPage
                Component {
                    id: titlePage
                    TitleView { app: root.app; titleId: page.titleId }
                }
                Component {
                    id: playerPage
                    PlayerView { app: root.app; playId: page.playId; playEpisode: page.playEpisode }
                }
            }
        }
    }

    // The screen of each section.
    function screenFor(tab) {
        switch (tab) {
        case Tab.Home: return homeScreen
        case Tab.Spotlight: return spotlightScreen
        case Tab.Library: return libraryScreen
        case Tab.Account: return accountScreen
        default: return browseScreen
        }
    }
    Component { id: homeScreen; HomeView { app: root.app } }
    Component { id: spotlightScreen; SpotlightView { app: root.app } }
    Component { id: browseScreen; BrowseView { app: root.app; tab: screen.builtFor < 0 ? root.model.tab : screen.builtFor } }
    Component { id: libraryScreen; LibraryView { app: root.app } }
    Component { id: accountScreen; AccountView { app: root.app } }

    // The overlays are built only while they show: nothing of them costs at start-up.
    Loader {
        id: card
        objectName: "updateCard"
        readonly property bool shown: root.updater.hasOffer && !root.updater.required && !root.model.playing
        // 0: above the window's top edge and transparent; 1: in place.
        property real arrival: 0
        readonly property alias arriving: arrive
        readonly property alias leaving: leave
        active: shown || arrival > 0
        anchors { right: parent.right; rightMargin: 24 }
        // Out of sight it lies wholly above the top edge, its shadow too.
        y: 20 - (1 - arrival) * (20 + (item ? item.height : 0) + 30)
        opacity: arrival
        visible: arrival > 0
        sourceComponent: UpdateAvailableCard { app: root.app; shown: card.shown }

        onShownChanged: slide()
        Component.onCompleted: slide()
        function slide() {
            if (shown) {
                leave.stop()
                arrive.start()
            } else {
                arrive.stop()
                leave.start()
            }
        }
        NumberAnimation {
            id: arrive
            target: card
            property: "arrival"
            to: 1
            duration: 250
            easing.type: Easing.BezierSpline
            easing.bezierCurve: Ui.easeOut
        }
        NumberAnimation {
            id: leave
            target: card
            property: "arrival"
            to: 0
            duration: 200
            easing.type: Easing.BezierSpline
            easing.bezierCurve: Ui.easeIn
        }
    }

    Loader {
        id: gate
        objectName: "updateGate"
        readonly property bool shown: root.updater.required
        active: shown || opacity > 0
        anchors.fill: parent
        opacity: shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        sourceComponent: UpdateRequiredView { app: root.app; shown: gate.shown }
    }

    Toast {
        objectName: "toast"
        model: root.model
        anchors.horizontalCenter: parent.horizontalCenter
        bottomY: root.height - 30
    }
}
