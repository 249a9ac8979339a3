import Brinvale
import QtQuick
import QtTest

Item {
    id: top
    width: 1360
    height: 860

    Component {
        id: rootComponent
        RootView { anchors.fill: parent; app: fixture.app }
    }
    Component {
        id: unsizedRootComponent
        RootView { app: fixture.app }
    }

    TestCase {
        name: "RootView"
        when: windowShown

        function cleanup() {
            fixture.clearOffer()
            fixture.app.model.playing = false
            fixture.app.model.select(Tab.Home)
            fixture.app.model.select(Tab.Home)
        }

        function test_requiredOfferEmptiesThePathAndShowsTheGate() {
            const root = createTemporaryObject(rootComponent, top)
            fixture.app.model.play(5, 0)
            fixture.app.model.play(6, 0)
            fixture.setOffer(false, "4.0", "", "", "")
            compare(fixture.app.model.path.count, 2)
            // The player on top hides the optional card.
            verify(fixture.app.model.playing)
            verify(!findChild(root, "updateCard").shown)
            verify(!findChild(root, "updateGate").active)
            fixture.setOffer(true, "4.1", "", "", "")
            compare(fixture.app.model.path.count, 0)
            verify(findChild(root, "updateGate").active)
        }

        function test_playingHidesSidebarAndCard() {
            const root = createTemporaryObject(rootComponent, top)
            fixture.setOffer(false, "4.0", "", "", "")
            fixture.app.model.playing = true
            tryCompare(findChild(root, "sidebar"), "width", 0)
            tryCompare(findChild(root, "updateCard"), "visible", false)
            // The toast stays centred across the whole window.
            fixture.app.model.showToast("Link copied")
            const toast = findChild(root, "toast")
            tryCompare(toast, "opacity", 1)
            compare(toast.x + toast.width / 2, root.width / 2)
            fixture.app.model.playing = false
            tryCompare(findChild(root, "sidebar"), "width", 232)
            tryCompare(findChild(root, "updateCard"), "visible", true)
        }

        function test_screenKeepsItsWidthUnderThePlayer() {
            const root = createTemporaryObject(rootComponent, top)
            const screen = findChild(root, "screen")
            const sidebar = findChild(root, "sidebar")
            compare(screen.width, root.width - 232)
            const widths = []
            const record = () => widths.push(screen.width)
            screen.widthChanged.connect(record)
            // Hidden under the player while the sidebar folds away, and shown again while it
            // unfolds, the screen is never laid out at another width.
            fixture.app.model.play(5, 0)
            verify(fixture.app.model.playing)
            tryCompare(sidebar, "width", 0)
            fixture.app.model.goBack()
            verify(screen.visible)
            verify(sidebar.width < 232)
            compare(screen.x + screen.width, root.width - sidebar.width)
            tryCompare(sidebar, "width", 232)
            screen.widthChanged.disconnect(record)
            compare(widths, [])
            compare(screen.x, 0)
        }

        function test_screenIsLaidOutOnceTheWindowHasBothSides() {
            const root = createTemporaryObject(unsizedRootComponent, top)
            const screen = findChild(root, "screen")
            const sizes = []
            const record = () => sizes.push([screen.width, screen.height])
            screen.widthChanged.connect(record)
            screen.heightChanged.connect(record)
            // As a window lays out its content when it is shown: the width, then the height.
            root.width = 1360
            root.height = 860
            screen.widthChanged.disconnect(record)
            screen.heightChanged.disconnect(record)
            compare(screen.width, 1360 - 232)
            compare(screen.height, 860)
            // Never a width without its height: Home would shape its hero pictures for that.
            for (const [w, h] of sizes)
                verify(w === 0 || h === 860, "laid out at " + w + " x " + h)
        }

        function test_sidebarLogoSits34PointsDown() {
            const root = createTemporaryObject(rootComponent, top)
            const sidebar = findChild(root, "sidebar")
            const logo = findChild(sidebar, "logo")
            compare(logo.mapToItem(sidebar, 0, 0).y, 34)
            compare(logo.height, 40)
        }

        function test_updateCardSlidesInFromTheTopEdge() {
            const root = createTemporaryObject(rootComponent, top)
            const card = findChild(root, "updateCard")
            fixture.setOffer(false, "4.0", "", "", "")
            // It starts wholly above the window, transparent, and arrives eased out in 0.25 s.
            verify(card.item !== null)
            verify(card.y + card.item.height <= 0, "starts at " + card.y)
            compare(card.opacity, 0)
            verify(card.arriving.running)
            compare(card.arriving.duration, 250)
            compare(card.arriving.easing.bezierCurve, Ui.easeOut)
            tryCompare(card, "y", 20)
            compare(card.opacity, 1)
            // Later: it leaves the same way, eased in over 0.2 s.
            mouseClick(findChild(card.item, "cardLater"))
            verify(card.leaving.running)
            compare(card.leaving.duration, 200)
            compare(card.leaving.easing.bezierCurve, Ui.easeIn)
            tryCompare(card, "active", false)
        }

        function test_tabChangeRebuildsTheScreen() {
            const root = createTemporaryObject(rootComponent, top)
            fixture.app.model.select(Tab.Movies)
            const first = findChild(root, "screen").item
            fixture.app.model.select(Tab.Series)
            fixture.app.model.select(Tab.Movies)
            verify(findChild(root, "screen").item !== first)
            compare(findChild(findChild(root, "screen").item, "pageHeading").text, "MOVIES")
        }
    }
}
