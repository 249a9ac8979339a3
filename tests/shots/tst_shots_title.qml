import Brinvale
import QtQuick
import QtTest

// Pictures of title pages where they live (beside the sidebar), against the stand-in: a movie
// with its trailer playing behind the hero, a series with its seasons, and the trailer sheet.
Item {
    id: top
    width: 1360
    height: 860

    Component {
        id: rootComponent
        RootView { anchors.fill: parent; app: fixture.live }
    }

    TestCase {
        name: "TitleShots"
        when: windowShown

        function shoot(item, name) {
            waitForRendering(item)
            const path = fixture.shotPath(name)
            if (path === "")
                return
            grabImage(item).save(path)
            verify(fixture.exists(path), path)
        }

        function pageOf(root) {
            let found = null
            const detail = findChild(root, "detail")
            for (let i = detail.children.length - 1; i >= 0 && !found; --i) {
                const c = detail.children[i]
                if (c.item && c.item.model && c.item.model.titleId !== undefined && c.visible)
                    found = c.item
            }
            return found
        }

        function cleanup() {
            while (fixture.live.model.path.count > 0)
                fixture.live.model.goBack()
        }

        function test_movie() {
            const root = createTemporaryObject(rootComponent, top)
            fixture.live.model.select(Tab.Home)
            fixture.openLiveTitle(1)
            let page = null
            tryVerify(() => (page = pageOf(root)) !== null && page.model.hasItem, 10000)
            tryVerify(() => page.model.trailer.playing && findChild(page, "poster").image.done && findChild(page, "backdrop").image.done, 30000)
            wait(1300)  // the trailer's fade-in
            shoot(root, "title-movie")
        }

        function test_series() {
            const root = createTemporaryObject(rootComponent, top)
            fixture.openLiveTitle(85)
            let page = null
            tryVerify(() => (page = pageOf(root)) !== null && page.model.hasItem && page.model.episodes.count > 0, 10000)
            tryVerify(() => findChild(page, "poster").image.done && findChild(page, "backdrop").image.done, 10000)
            // Down to the seasons, where the episodes are.
            page.scroller.contentY = page.model.headerHeight - 300
            tryVerify(() => page.scroller.contentY > 0)
            shoot(root, "title-series")
        }

        // At the smallest window the sheet covers the whole window, the sidebar included, at no
        // less than its 960 × 600, and nothing behind it takes a click.
        function test_trailerSheetCoversTheSmallestWindow() {
            const window = top.Window.window
            top.width = window.width = 1000
            top.height = window.height = 640
            tryVerify(() => window.contentItem.width === 1000 && window.contentItem.height === 640)
            try {
                const root = createTemporaryObject(rootComponent, top)
                fixture.live.model.select(Tab.Home)
                fixture.openLiveTitle(1)
                let page = null
                tryVerify(() => (page = pageOf(root)) !== null && page.model.hasItem && page.model.trailerKey !== "", 10000)
                page.model.openTrailer()
                tryVerify(() => page.sheet !== null, 10000)
                const sheet = page.sheet
                const origin = sheet.mapToItem(root, 0, 0)
                compare(origin.x, 0)
                compare(origin.y, 0)
                compare(sheet.width, root.width)
                compare(sheet.height, root.height)
                verify(sheet.width >= 960 && sheet.height >= 600)
                // The trailer at 16:9 in the space under the header, inside the window.
                const trailer = findChild(sheet, "sheetTrailer")
                const t = trailer.mapToItem(root, 0, 0)
                verify(t.x >= 0 && t.x + trailer.width <= root.width)
                verify(Math.abs(trailer.width * 9 / 16 - trailer.height) < 1)
                // A click on the sidebar's Search entry reaches nothing behind the sheet.
                const search = findChild(findChild(root, "sidebar"), "row" + Tab.Search)
                const at = search ? search.mapToItem(root, search.width / 2, search.height / 2) : Qt.point(100, 200)
                mouseClick(root, at.x, at.y)
                compare(fixture.live.model.tab, Tab.Home)
                verify(page.sheet === sheet)
                tryVerify(() => sheet.controller.playing, 30000)
                shoot(root, "trailer-sheet-smallest")
                sheet.close()
                tryVerify(() => page.sheet === null)
            } finally {
                top.width = window.width = 1360
                top.height = window.height = 860
            }
        }

        function test_trailerSheet() {
            const root = createTemporaryObject(rootComponent, top)
            fixture.openLiveTitle(1)
            let page = null
            tryVerify(() => (page = pageOf(root)) !== null && page.model.hasItem && page.model.trailerKey !== "", 10000)
            page.model.openTrailer()
            tryVerify(() => page.sheet !== null && page.sheet.controller.playing, 30000)
            wait(300)
            shoot(root, "trailer-sheet")
            page.sheet.close()
            tryVerify(() => page.sheet === null)
        }
    }
}
