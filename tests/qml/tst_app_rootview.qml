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

        function test_tabChangeRebuildsTheScreen() {
            const root = createTemporaryObject(rootComponent, top)
            fixture.app.model.select(Tab.Movies)
            const first = findChild(root, "screen").item
            fixture.app.model.select(Tab.Series)
            fixture.app.model.select(Tab.Movies)
            verify(findChild(root, "screen").item !== first)
            compare(findChild(findChild(root, "screen").item, "pageHeading").text, "Movies")
        }
    }
}
