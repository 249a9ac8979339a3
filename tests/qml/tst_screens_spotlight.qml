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

    SignalSpy { id: openedSpy; target: fixture; signalName: "opened" }
    SignalSpy { id: busySpy; target: fixture.live.updater; signalName: "busyChanged" }

    TestCase {
        name: "SpotlightView"
        when: windowShown

        function init() {
            fixture.resetService()
            fixture.clearAnswerCache()
        }
        function cleanup() {
            fixture.clearLiveOffer()
            fixture.acceptOpen(false)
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

        // Spotlight and the required-update gate over it both want Return; Qt fires neither of
        // two enabled shortcuts of one key. Under the gate, Return downloads.
        function test_returnOnTheGateOverSpotlightDownloads() {
            busySpy.clear()
            const root = createTemporaryObject(rootComponent, top)
            fixture.live.model.select(Tab.Spotlight)
            const page = findChild(root, "screen").item
            tryVerify(() => page.spotlight.count > 0, 5000)
            // The start-up check has answered (it would take the offer back).
            tryVerify(() => busySpy.count >= 2 && !fixture.live.updater.busy, 10000)
            fixture.acceptOpen(true)
            fixture.setLiveOffer(true, "4.1", "https://brinvale.test/download")
            const gate = findChild(root, "updateGate")
            tryVerify(() => gate.item !== null && gate.opacity === 1)
            openedSpy.clear()
            keyClick(Qt.Key_Return)
            compare(openedSpy.count, 1)
            compare(fixture.lastOpened, "https://brinvale.test/download")
            compare(fixture.live.model.path.count, 0)
            // Once the gate is gone, Return plays the title shown again.
            fixture.clearLiveOffer()
            tryVerify(() => !gate.active)
            keyClick(Qt.Key_Return)
            compare(fixture.live.model.path.count, 1)
            fixture.live.model.goBack()
        }

        // A name is set small from 29 characters as a person counts them: an emoji is one.
        function test_nameSizeCountsCharacters() {
            fixture.script("spotlight", { times: 3, body: { ok: true, data: { items: [
                { id: 1, title: "x".repeat(27) + "\uD83C\uDFAC", type: "movie" },
                { id: 2, title: "x".repeat(28) + "\uD83C\uDFAC", type: "movie" } ] } } })
            const root = createTemporaryObject(rootComponent, top)
            fixture.live.model.select(Tab.Spotlight)
            const page = findChild(root, "screen").item
            const spot = page.spotlight
            tryVerify(() => spot.count === 2, 5000)
            // 29 UTF-16 units, 28 characters: full size.
            compare(spot.nameSize, 80)
            spot.moveNext()
            // 30 units, 29 characters.
            compare(spot.nameSize, 64)
        }
    }
}
