import Brinvale
import QtQuick
import QtTest

// Pictures of the catalogue grids, the filter picker and Spotlight, against the stand-in.
Item {
    id: top
    width: 1360
    height: 860

    Component {
        id: rootComponent
        RootView { anchors.fill: parent; app: fixture.live }
    }

    TestCase {
        name: "BrowseShots"
        when: windowShown

        function shoot(item, name) {
            waitForRendering(item)
            const path = fixture.shotPath(name)
            if (path === "")
                return
            grabImage(item).save(path)
            verify(fixture.exists(path), path)
        }
        // The answer cache lives in the build folder: without this, a page could show what
        // another test scripted in an earlier run.
        function init() {
            fixture.resetService()
            fixture.clearAnswerCache()
        }
        function cleanup() {
            fixture.live.model.select(Tab.Home)
        }

        function test_moviesGenrePickerOpen() {
            const root = createTemporaryObject(rootComponent, top)
            fixture.live.model.select(Tab.Movies)
            const page = findChild(root, "screen").item
            const browse = page.browseModel
            tryVerify(() => !browse.loading && browse.genres.length > 0, 5000)
            browse.genre = "Drama"
            tryVerify(() => !browse.loading && browse.items.count > 0, 5000)
            const picker = findChild(page.grid, "genrePicker")
            mouseClick(findChild(picker, "chip"))
            tryCompare(picker.popover, "opened", true)
            wait(1500)  // artwork
            shoot(root, "movies-genre-picker-open")
        }

        function test_searchQuery() {
            const root = createTemporaryObject(rootComponent, top)
            fixture.live.model.select(Tab.Search)
            const page = findChild(root, "screen").item
            const browse = page.browseModel
            tryVerify(() => browse.generation > 0 && !browse.loading, 5000)
            mouseClick(findChild(page.grid, "searchField"))
            for (const k of "harbor")
                keyClick(k)
            compare(browse.query, "harbor")
            wait(450)  // the search waits 350 ms after the last key
            tryVerify(() => !browse.loading && browse.items.count > 0, 5000)
            wait(1500)
            shoot(root, "search-query")
        }

        function test_spotlight() {
            const root = createTemporaryObject(rootComponent, top)
            fixture.live.model.select(Tab.Spotlight)
            const page = findChild(root, "screen").item
            tryVerify(() => page.spotlight.count > 0, 5000)
            wait(1500)
            shoot(root, "spotlight")
        }
    }
}
