import Brinvale
import QtQuick
import QtTest

// The Spotlight page inside the root view against the stand-in.
Item {
    id: top
    width: 1360
    height: 860

    Component {
        id: rootComponent
        RootView { anchors.fill: parent; app: fixture.live }
    }

    TestCase {
        name: "SpotlightView"
        when: windowShown

        function init() {
            fixture.resetService()
            fixture.clearAnswerCache()
        }
        function cleanup() {
            fixture.live.model.select(Tab.Home)
        }

        function test_wheelStepsAndButtons() {
            const root = createTemporaryObject(rootComponent, top)
            fixture.live.model.select(Tab.Spotlight)
            const page = findChild(root, "screen").item
            const spot = page.spotlight
            tryVerify(() => spot.count === 20, 5000)
            compare(findChild(page, "counter").text, "1 / 20+")
            verify(!findChild(page, "loadingRing").visible)
            const name = findChild(page, "name")
            compare(name.text, spot.current.name.toUpperCase())
            compare(findChild(page, "kindBadge").children[0].text, spot.current.isSeries ? "SERIES" : "MOVIE")
            // A wheel notch over the page moves one title; buttons over it do not shield it.
            mouseWheel(page, page.width / 2, page.height / 2, 0, -120)
            compare(spot.index, 1)
            compare(findChild(page, "counter").text, "2 / 20+")
            const first = spot.index
            mouseWheel(page, page.width / 2, page.height / 2, 0, -120)
            compare(spot.index, first)  // within 0.45 s
            // More info opens the title page above.
            mouseClick(findChild(page, "infoButton"))
            compare(fixture.live.model.path.count, 1)
            verify(!page.visible)
            fixture.live.model.goBack()
            verify(page.visible)
        }

        function test_errorPanelThenRetry() {
            fixture.script("spotlight", { status: 500, body: "{\"ok\":false,\"error\":\"Down.\"}" })
            const root = createTemporaryObject(rootComponent, top)
            fixture.live.model.select(Tab.Spotlight)
            const page = findChild(root, "screen").item
            const panel = findChild(page, "errorPanel")
            tryCompare(panel, "visible", true, 5000)
            compare(findChild(panel, "message").text, "Down.")
            mouseClick(findChild(panel, "retryButton"))
            tryCompare(panel, "visible", false)
            tryVerify(() => page.spotlight.count === 20, 5000)
        }
    }
}
