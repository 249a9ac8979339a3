import Brinvale
import QtQuick
import QtTest

// The player page's keys where it lives (in the root view, pushed over a section), against the
// stand-in, with engines that behave like mpv but draw nothing.
Item {
    id: top
    width: 1360
    height: 860

    Component {
        id: rootComponent
        RootView { anchors.fill: parent; app: fixture.live }
    }

    TestCase {
        name: "PlayerKeys"
        when: windowShown

        function cleanup() {
            if (top.Window.window.visibility === Window.FullScreen)
                top.Window.window.showNormal()
            while (fixture.live.model.path.count > 0)
                fixture.live.model.goBack()
        }

        function playerPage(root) {
            const detail = findChild(root, "detail")
            for (let i = detail.children.length - 1; i >= 0; --i) {
                const c = detail.children[i]
                if (c.visible && c.item && c.item.chromeState !== undefined)
                    return c.item
            }
            return null
        }

        function openPlaying(root) {
            fixture.live.model.play(1, 0)
            const page = playerPage(root)
            verify(page !== null)
            fixture.useFakeEngines(page.player)
            tryVerify(() => page.player.started, 10000)
            verify(page.videoShown)
            return page
        }

        function test_spacePausesAndPlays() {
            const root = createTemporaryObject(rootComponent, top)
            const page = openPlaying(root)
            verify(!page.player.engine.paused)
            keyClick(Qt.Key_Space)
            verify(page.player.engine.paused)
            keyClick(Qt.Key_Space)
            verify(!page.player.engine.paused)
        }

        // "f" puts the window in full screen (no top bar, the hint shows); Esc leaves full
        // screen and stays; Esc again goes back.
        function test_fullScreenAndEscape() {
            const root = createTemporaryObject(rootComponent, top)
            const page = openPlaying(root)
            const bar = findChild(page, "topBar")
            verify(bar.visible)
            keyClick(Qt.Key_F)
            tryCompare(page.chromeState, "fullScreen", true)
            compare(top.Window.window.visibility, Window.FullScreen)
            verify(!bar.visible)
            verify(page.chromeState.hint)
            keyClick(Qt.Key_Escape)
            tryCompare(page.chromeState, "fullScreen", false)
            verify(bar.visible)
            verify(!page.chromeState.hint)
            compare(fixture.live.model.path.count, 1)
            keyClick(Qt.Key_Escape)
            compare(fixture.live.model.path.count, 0)
            verify(!fixture.live.model.playing)
        }

        // Opened in a window already in full screen: no top bar, and no hint until the pointer
        // comes near the top; the hint says how to leave.
        function test_openedInFullScreenHintWaitsForThePointer() {
            const root = createTemporaryObject(rootComponent, top)
            top.Window.window.showFullScreen()
            tryCompare(top.Window.window, "visibility", Window.FullScreen)
            const page = openPlaying(root)
            verify(page.chromeState.fullScreen)
            verify(!findChild(page, "topBar").visible)
            verify(!page.chromeState.hint)
            mouseMove(page, page.width / 2, 300)
            verify(!page.chromeState.hint)
            mouseMove(page, page.width / 2, 30)
            verify(page.chromeState.hint)
            const hint = findChild(page, "fullScreenHint")
            tryVerify(() => hint.visible)
            compare(hint.toolTip, "Click or press Esc to leave full screen")
        }

        // A modifier with "f" is not the full-screen key.
        function test_controlFDoesNothing() {
            const root = createTemporaryObject(rootComponent, top)
            const page = openPlaying(root)
            keyClick(Qt.Key_F, Qt.ControlModifier)
            wait(50)
            verify(!page.chromeState.fullScreen)
            compare(top.Window.window.visibility !== Window.FullScreen, true)
        }
    }
}
