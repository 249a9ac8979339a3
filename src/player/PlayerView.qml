import Brinvale
import QtQuick
import QtQuick.Controls as C

// The player page: a thin top bar over a black stage that shows the video or the embedded
// page under the loading overlay, the error panel, the "UP NEXT" card, the toast and, in
// full screen, the exit hint. Esc and "f" work from anywhere on the page.
Rectangle {
    id: page
    required property TessaronApp app
    required property var playId
    required property var playEpisode

    readonly property alias player: player
    readonly property alias chromeState: chromeState
    readonly property alias pip: pip
    readonly property bool videoShown: player.isVideo && player.engine !== null

    // The video is drawn under the items, into the window: nothing opaque may lie behind it.
    color: videoShown ? "transparent" : "black"

    PlayerModel {
        id: player
        api: page.app.api
    }

    PictureInPicture {
        id: pip
        objectName: "pip"
        engine: page.videoShown ? player.engine : null
        view: stage
    }
    // The small window exists only while picture-in-picture is on. Loaded by file name, as
    // the video surface is: both draw through the video module, which loads with the first video.
    Loader {
        id: pipLoader
        readonly property bool wanted: pip.windowWanted
        function sync() {
            if (wanted && !item)
                setSource(Qt.resolvedUrl("PictureInPictureWindow.qml"), { controller: pip })
            else if (!wanted)
                source = ""
        }
        onWantedChanged: sync()
        Component.onCompleted: sync()
    }

    PlayerChrome {
        id: chromeState
        started: player.started
        onToggleFullScreenRequested: page.toggleFullScreen()
        onBackRequested: page.app.model.goBack()
    }

    function isFullScreen() {
        const w = page.Window.window
        return w !== null && w.visibility === Window.FullScreen
    }
    function toggleFullScreen() {
        const w = page.Window.window
        if (!w)
            return
        if (w.visibility === Window.FullScreen)
            w.showNormal()
        else
            w.showFullScreen()
    }

    Connections {
        target: page.Window.window
        function onVisibilityChanged() { chromeState.fullScreen = page.isFullScreen() }
    }

    Component.onCompleted: {
        page.app.model.playing = true
        chromeState.appear(page.isFullScreen())
        player.start(page.playId, page.playEpisode)
    }
    Component.onDestruction: {
        page.app.model.playing = false
        player.stop()
        // Leaving the player always leaves full screen.
        if (page.isFullScreen())
            page.Window.window.showNormal()
    }

    // The keys work wherever focus is (the page itself never takes it), while the page is on top.
    Shortcut {
        sequence: "Esc"
        enabled: page.visible
        onActivated: chromeState.escapePressed()
    }
    Shortcut {
        sequence: "F"
        enabled: page.visible
        onActivated: page.toggleFullScreen()
    }
    Shortcut {
        sequence: "Space"
        enabled: page.visible && page.videoShown
        onActivated: player.engine.togglePause()
    }

    // Pointer movement anywhere on the page, seen without taking it from the items below.
    PointerWatch {
        item: page
        onMoved: (x, y) => chromeState.pointerMoved(y)
    }

    Column {
        anchors.fill: parent

        // Top bar
        Rectangle {
            id: topBar
            objectName: "topBar"
            visible: !chromeState.fullScreen
            width: parent.width
            height: visible ? 30 + 44 + 12 : 0
            color: Theme.srgb(11, 12, 16)

            Row {
                anchors.fill: parent
                anchors.leftMargin: 24
                anchors.rightMargin: 24
                anchors.topMargin: 30
                anchors.bottomMargin: 12
                spacing: 12

                GhostButton {
                    objectName: "backButton"
                    text: "Back"
                    iconName: "chevron-left"
                    Accessible.name: "Back"
                    onClicked: page.app.model.goBack()
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "playerTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, parent.width - x - actions.width - parent.spacing)
                    text: player.windowTitle
                    color: Theme.text
                    font: Fonts.system(15, Font.Bold)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Row {
                    id: actions
                    spacing: 12
                    GhostButton {
                        objectName: "markWatchedButton"
                        visible: !player.isVideo && player.embedUrl.toString() !== ""
                        text: player.embedWatched ? "Watched" : "Mark watched"
                        iconName: "circle-check"
                        active: player.embedWatched
                        Accessible.name: text
                        onClicked: player.markWatched()
                    }
                    GhostButton {
                        objectName: "nextEpisodeButton"
                        visible: player.nextEpisode > 0
                        text: "Next episode"
                        iconName: "skip-forward"
                        iconFilled: true
                        Accessible.name: text
                        onClicked: player.playNext()
                    }
                    GhostButton {
                        objectName: "fullScreenButton"
                        text: "Full screen"
                        iconName: "maximize-2"
                        Accessible.name: text
                        onClicked: page.toggleFullScreen()
                    }
                }
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: Theme.white(0.08)
            }
        }

        // Stage
        Item {
            id: stage
            objectName: "stage"
            width: parent.width
            height: parent.height - topBar.height
            clip: true

            Rectangle { anchors.fill: parent; color: "black"; visible: !page.videoShown }

            // The video module (libmpv) is loaded with the first video, never before.
            Loader {
                id: videoLoader
                objectName: "videoLoader"
                anchors.fill: parent
                readonly property bool wanted: page.videoShown
                function sync() {
                    if (wanted && !item)
                        setSource(Qt.resolvedUrl("VideoSurface.qml"),
                                  { model: player, chrome: chromeState.chrome, pictureEngine: pip.mainEngine })
                    else if (!wanted)
                        source = ""
                }
                onWantedChanged: sync()
                Component.onCompleted: sync()
                Binding { target: videoLoader.item; property: "chrome"; value: chromeState.chrome; when: videoLoader.item !== null }
                Binding { target: videoLoader.item; property: "pictureEngine"; value: pip.mainEngine; when: videoLoader.item !== null }
                Connections {
                    target: videoLoader.item
                    ignoreUnknownSignals: true
                    function onPictureInPictureRequested() { pip.start() }
                }
            }

            // While the video plays in its small window.
            Rectangle {
                objectName: "pipPlaceholder"
                anchors.fill: parent
                visible: pip.active
                color: "black"
                Column {
                    anchors.centerIn: parent
                    spacing: 14
                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 56; height: 56
                        name: "picture-in-picture-2"
                        color: Theme.textMuted
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Playing in picture-in-picture"
                        textFormat: Text.PlainText
                        color: Theme.textSecondary
                        font: Fonts.system(16, Font.DemiBold)
                    }
                }
            }

            // The web engine is loaded with the first embedded page, never before.
            Loader {
                id: webLoader
                objectName: "webLoader"
                anchors.fill: parent
                readonly property bool wanted: !player.isVideo && player.embedUrl.toString() !== ""
                function sync() {
                    if (wanted && !item)
                        setSource(Qt.resolvedUrl("WebSurface.qml"),
                                  { url: player.embedUrl, generation: player.embedGeneration })
                    else if (!wanted)
                        source = ""
                }
                onWantedChanged: sync()
                Component.onCompleted: sync()
                Binding { target: webLoader.item; property: "url"; value: player.embedUrl; when: webLoader.item !== null }
                Binding { target: webLoader.item; property: "generation"; value: player.embedGeneration; when: webLoader.item !== null }
                Connections {
                    target: webLoader.item
                    ignoreUnknownSignals: true
                    function onLoaded() { player.pageLoaded() }
                }
            }

            // Loading overlay: opaque before the first picture, dimmed while re-buffering.
            Rectangle {
                id: loadingOverlay
                objectName: "loadingOverlay"
                anchors.fill: parent
                visible: player.loading && !player.hasError
                color: player.started ? Qt.rgba(0, 0, 0, 0.4) : "black"

                Column {
                    anchors.centerIn: parent
                    LoadingRing {
                        anchors.horizontalCenter: parent.horizontalCenter
                        size: 76
                        glyph: true
                    }
                    Item { width: 1; height: 20 }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "loaderTitle"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: player.loaderTitle
                        color: Theme.text
                        font: Fonts.system(16, Font.Bold)
                    }
                    Item { width: 1; height: 4 }
                    Text {
                        textFormat: Text.PlainText
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "LOADING"
                        color: Theme.textMuted
                        font.pixelSize: 11
                        font.bold: true
                        font.letterSpacing: 1.8
                    }
                }
            }

            ErrorPanel {
                objectName: "errorPanel"
                anchors.fill: parent
                visible: player.hasError
                title: "Can\u2019t play this title"
                message: player.error
                action: "Try again"
                onRetry: player.retry()
            }

            // UP NEXT
            Rectangle {
                id: upNext
                objectName: "upNextCard"
                visible: player.countdown >= 1
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.rightMargin: 28
                anchors.bottomMargin: 28 + 60
                width: upNextColumn.implicitWidth + 36
                height: upNextColumn.implicitHeight + 36
                radius: 16
                color: Theme.alpha(Theme.raised, 0.82)
                border.color: Theme.border
                border.width: 1

                Column {
                    id: upNextColumn
                    anchors.centerIn: parent
                    spacing: 12
                    Text {
                        textFormat: Text.PlainText
                        text: "UP NEXT"
                        color: Theme.accent
                        font.pixelSize: 12
                        font.bold: true
                        font.letterSpacing: 1.6
                    }
                    Row {
                        spacing: 8
                        PrimaryButton {
                            objectName: "nextInButton"
                            text: "Next episode in " + player.countdown
                            Accessible.name: text
                            onClicked: player.playNext()
                        }
                        GhostButton {
                            objectName: "stayButton"
                            text: "Stay"
                            Accessible.name: text
                            onClicked: player.stay()
                        }
                    }
                }
            }

            // Toast
            Rectangle {
                objectName: "playerToast"
                visible: player.hasToast
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 90
                width: toastText.implicitWidth + 32
                height: toastText.implicitHeight + 20
                radius: 12
                color: Theme.alpha(Theme.raised, 0.82)
                border.color: Theme.border
                border.width: 1
                Text {
                    textFormat: Text.PlainText
                    id: toastText
                    anchors.centerIn: parent
                    text: player.toast
                    color: Theme.text
                    font: Fonts.system(14, Font.DemiBold)
                }
            }

            // Full-screen exit hint
            Rectangle {
                id: hint
                objectName: "fullScreenHint"
                visible: chromeState.hint
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: parent.top
                anchors.topMargin: 20
                z: 101
                width: hintRow.implicitWidth + 16 + 20
                height: hintRow.implicitHeight + 20
                radius: height / 2
                color: Qt.rgba(16 / 255, 17 / 255, 21 / 255, 0.9)
                border.color: Theme.alpha(Theme.accent, 0.6)
                border.width: 1
                opacity: chromeState.hintOpacity
                Behavior on opacity {
                    NumberAnimation {
                        duration: chromeState.hintFadeMs
                        easing.type: chromeState.hintOpacity > 0 ? Easing.OutCubic : Easing.InCubic
                    }
                }
                Accessible.role: Accessible.Button
                Accessible.name: "Exit full screen"
                readonly property string toolTip: "Click or press Esc to leave full screen"
                readonly property alias hovered: hintArea.containsMouse

                Row {
                    id: hintRow
                    anchors.verticalCenter: parent.verticalCenter
                    x: 16
                    spacing: 12
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: escText.implicitWidth + 16
                        height: escText.implicitHeight + 6
                        radius: 6
                        color: Qt.rgba(1, 1, 1, 0.16)
                        border.color: Qt.rgba(1, 1, 1, 0.35)
                        border.width: 1
                        Text { textFormat: Text.PlainText; id: escText; anchors.centerIn: parent; text: "Esc"; color: "white"; font: Fonts.system(13, Font.Bold) }
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Exit full screen"
                        color: "white"
                        font: Fonts.system(15, Font.DemiBold)
                    }
                }
                // Below the hint: above it there is no room, and over it it would take the pointer.
                C.ToolTip {
                    objectName: "fullScreenHintTip"
                    x: (hint.width - width) / 2
                    y: hint.height + 8
                    visible: hint.hovered
                    text: hint.toolTip
                }
                MouseArea {
                    id: hintArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onEntered: chromeState.hintHover(true)
                    onExited: chromeState.hintHover(false)
                    onClicked: page.toggleFullScreen()
                }
            }
        }
    }
}
