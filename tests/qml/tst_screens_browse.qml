import Brinvale
import QtQuick
import QtTest

// The catalogue grids and the filter picker against the stand-in, alone and inside the root.
Item {
    id: top
    width: 1360
    height: 860

    Component {
        id: browseComponent
        BrowseView { anchors.fill: parent; app: fixture.live; tab: Tab.Movies }
    }
    Component {
        id: seriesComponent
        BrowseView { anchors.fill: parent; app: fixture.live; tab: Tab.Series }
    }
    Component {
        id: searchComponent
        BrowseView { anchors.fill: parent; app: fixture.live; tab: Tab.Search }
    }
    Component {
        id: rootComponent
        RootView { anchors.fill: parent; app: fixture.live }
    }

    function answer(n, hasMore, total, first) {
        const items = []
        for (let i = 0; i < n; ++i)
            items.push({ id: first + i, title: "Card " + (first + i), type: "movie", year: 2001 })
        return JSON.stringify({ ok: true, data: { items: items, total: total, has_more: hasMore } })
    }

    TestCase {
        name: "BrowseView"
        when: windowShown

        function init() {
            fixture.resetService()
            fixture.clearAnswerCache()
        }
        function cleanup() {
            fixture.live.model.select(Tab.Home)
        }

        function visibleChildren(item, name) {
            let n = 0
            for (let i = 0; i < item.children.length; ++i) {
                const c = item.children[i]
                if (c.objectName === name && c.visible)
                    ++n
                n += visibleChildren(c, name)
            }
            return n
        }

        function test_skeletonsThenCards() {
            fixture.script("catalog", { delay_ms: 600 })
            const page = createTemporaryObject(browseComponent, top)
            const browse = page.browseModel
            tryVerify(() => browse.loading && browse.showSkeletons)
            compare(visibleChildren(page.grid, "skeletonCard"), 14)
            tryCompare(browse, "loading", false, 5000)
            verify(browse.items.count > 0)
            compare(visibleChildren(page.grid, "skeletonCard"), 0)
            compare(findChild(page.grid, "pageHeading").text, "MOVIES")
            verify(findChild(page.grid, "countText").text.endsWith(" titles"))
            verify(!findChild(page.grid, "searchBar").visible)
        }

        function test_emptyStateTexts() {
            const page = createTemporaryObject(searchComponent, top)
            const browse = page.browseModel
            browse.debounceInterval = 10
            tryCompare(browse, "loading", false, 5000)
            browse.query = "  zzqx  "
            tryVerify(() => browse.showEmpty, 5000)
            compare(findChild(page.grid, "emptyTitle").text, "NO RESULTS FOR “  ZZQX  ”")
            compare(findChild(page.grid, "emptyMessage").text,
                    "Try a shorter search, or change the genre or year above.")
            verify(findChild(page.grid, "clearButton").visible)
            mouseClick(findChild(page.grid, "clearButton"))
            compare(browse.query, "")
            verify(!findChild(page.grid, "clearButton").visible)
            tryCompare(browse, "showEmpty", false, 5000)
        }

        // Typing stays in the field while the grid below fills and changes.
        function test_typingKeepsTheFocus() {
            const page = createTemporaryObject(searchComponent, top)
            const browse = page.browseModel
            tryVerify(() => browse.generation > 0 && !browse.loading && browse.items.count > 0, 5000)
            const field = findChild(page.grid, "searchField")
            mouseClick(field)
            verify(field.activeFocus)
            verify(browse.searchFocused)
            for (const k of "lost")
                keyClick(k)
            compare(browse.query, "lost")
            verify(field.activeFocus)
            compare(findChild(page.grid, "searchBar").border.color, Theme.accent)
        }

        function test_emptyFiltersTextsAndReset() {
            fixture.script("catalog", { body: top.answer(0, false, 0, 1) })
            const page = createTemporaryObject(browseComponent, top)
            const browse = page.browseModel
            tryVerify(() => browse.showEmpty, 5000)
            compare(findChild(page.grid, "emptyTitle").text, "NO TITLES MATCH THESE FILTERS")
            compare(findChild(page.grid, "emptyMessage").text,
                    "Pick another genre or year above, or reset the filters.")
            browse.genre = "Drama"
            tryVerify(() => !browse.loading && browse.items.count > 0, 5000)
            mouseClick(findChild(page.grid, "sort_rating"))
            compare(browse.sort, "rating")
            tryCompare(browse, "loading", false, 5000)
        }

        function test_errorPanelAndRetry() {
            fixture.script("catalog", { status: 500, body: "{\"ok\":false,\"error\":\"Down for now.\"}" })
            const page = createTemporaryObject(browseComponent, top)
            const panel = findChild(page, "errorPanel")
            tryCompare(panel, "visible", true, 5000)
            compare(findChild(panel, "title").text, "CAN’T REACH BRINVALE")
            compare(findChild(panel, "message").text, "Down for now.")
            mouseClick(findChild(panel, "retryButton"))
            tryCompare(panel, "visible", false)
            tryVerify(() => page.browseModel.items.count > 0, 5000)
        }

        function test_bottomLoaderAndLazyCards() {
            const page = createTemporaryObject(browseComponent, top)
            const browse = page.browseModel
            // The first page's last cards lie inside the grid's cache and may already have
            // asked for the second.
            tryVerify(() => !browse.loading && browse.items.count >= 24, 5000)
            const before = browse.items.count
            fixture.script("catalog", { delay_ms: 500 })
            page.grid.positionViewAtEnd()
            tryVerify(() => browse.showBottomLoader, 3000)
            tryVerify(() => findChild(page.grid, "bottomLoader").visible)
            tryVerify(() => !browse.loading && browse.items.count >= before + 24, 5000)
            // Appending kept the scroll position: the grid did not jump back to the top.
            verify(page.grid.contentY > 0)
            // Only the cards near the view exist.
            let cards = 0
            for (let i = 0; i < page.grid.contentItem.children.length; ++i)
                if (page.grid.contentItem.children[i].item !== undefined)
                    ++cards
            verify(cards < browse.items.count, cards)
        }

        // Tab through the grid inside the root: each card that takes the focus is scrolled into
        // the grid's view, never left among the cards made ahead below it.
        function test_focusIsScrolledIntoView() {
            const root = createTemporaryObject(rootComponent, top)
            fixture.live.model.select(Tab.Movies)
            let page = null
            tryVerify(() => (page = findChild(root, "screen").item) && page.browseModel
                            && !page.browseModel.loading && page.browseModel.items.count >= 24, 10000)
            const grid = page.grid
            const inGrid = (item) => {
                for (let p = item; p; p = p.parent)
                    if (p === grid.contentItem) return true
                return false
            }
            const shows = (item) => {
                const r = item.mapToItem(grid, 0, 0, item.width, item.height)
                return r.y >= -0.5 && r.y + r.height <= grid.height + 0.5
            }
            let first = null
            tryVerify(() => (first = grid.itemAtIndex(0)) !== null)
            first.children[0].forceActiveFocus(Qt.TabFocusReason)
            const start = grid.contentY
            let cards = 0
            for (let i = 0; i < 40; ++i) {
                keyClick(Qt.Key_Tab)
                const item = page.Window.activeFocusItem
                if (inGrid(item)) {
                    ++cards
                    verify(shows(item), "Tab " + (i + 1) + ": the focused card shows")
                }
            }
            verify(cards > 20, cards)
            verify(grid.contentY > start, "the grid scrolled down with the focus")
        }

        // Scrolling inside the root pages through a whole genre; cards scrolled out come back
        // for other titles, and such a card shows its new title, never the old one's picture.
        function test_scrollPagesToTheEndWithReusedCards() {
            const root = createTemporaryObject(rootComponent, top)
            fixture.live.model.select(Tab.Movies)
            const page = findChild(root, "screen").item
            const browse = page.browseModel
            const grid = page.grid
            verify(grid.reuseItems)
            tryVerify(() => !browse.loading && browse.items.count > 0, 10000)
            browse.genre = "Documentary"
            tryVerify(() => !browse.loading && browse.items.count >= 24, 10000)
            tryVerify(() => grid.itemAtIndex(0) !== null)
            const first = grid.itemAtIndex(0)
            const firstName = browse.items.at(0).name
            let reusedAt = -1
            const end = () => grid.originY + grid.contentHeight + grid.bottomMargin - grid.height
            // A screen at a time, as Page Down does: the cards that come are mostly those that
            // just left.
            for (let step = 0; step < 400 && (browse.loading || browse.hasMore || grid.contentY < end() - 1); ++step) {
                grid.contentY = Math.min(grid.contentY + grid.height, end())
                wait(20)
                if (reusedAt >= 0)
                    continue
                for (let i = 1; i < browse.items.count && reusedAt < 0; ++i)
                    if (grid.itemAtIndex(i) === first)
                        reusedAt = i
                if (reusedAt < 0)
                    continue
                // The reused card: the title it shows now, its text and its artwork.
                const title = browse.items.at(reusedAt)
                verify(title.name !== firstName)
                compare(first.item.name, title.name)
                compare(findChild(first, "name").text, title.name)
                const art = findChild(first, "art")
                compare(art.url, title.poster)
                compare(art.image.url, title.poster)
                tryVerify(() => art.image.done, 10000)
                verify(art.image.hasImage)
            }
            verify(reusedAt > 0, "no card came back for another title")
            compare(browse.items.count, 96)
            verify(!browse.hasMore)
            verify(!findChild(grid, "bottomLoader").visible)
        }

        function test_pickerPopover() {
            const page = createTemporaryObject(seriesComponent, top)
            const browse = page.browseModel
            tryVerify(() => !browse.loading && browse.genres.length > 0, 5000)
            const picker = findChild(page.grid, "genrePicker")
            compare(findChild(picker, "choice").text, "All genres")
            mouseClick(findChild(picker, "chip"))
            tryCompare(picker.popover, "opened", true)
            compare(picker.popover.width, 440)
            const content = picker.popover.contentItem
            compare(findChild(content, "countLine").text, browse.genres.length + " genres")
            const all = findChild(content, "allCell")
            verify(all.selected)
            verify(!findChild(all, "cellCount").visible)
            // A genre without series is shown, faded, and cannot be chosen.
            const grid = findChild(content, "valueGrid")
            let disabled = null, enabled = null
            for (let i = 0; i < grid.children.length; ++i) {
                const c = grid.children[i]
                if (c.cellValue === undefined)
                    continue
                if (c.disabled && !disabled)
                    disabled = c
                if (!c.disabled && !enabled && c.cellValue === "Drama")
                    enabled = c
            }
            verify(disabled, "a genre without series")
            compare(disabled.opacity, 0.4)
            compare(findChild(disabled, "cellCount").text, "0")
            verify(!findChild(disabled, "cellButton").enabled)
            compare(findChild(disabled, "help").text, "No titles here yet")
            verify(enabled)
            findChild(enabled, "cellButton").clicked()
            compare(browse.genre, "Drama")
            compare(findChild(content, "countLine").text, browse.genres.length + " genres · Drama selected")
            tryCompare(picker.popover, "opened", false)
            compare(findChild(picker, "choice").text, "Drama")
            tryVerify(() => !browse.loading, 5000)
        }

        function test_yearPickerInsideTheRoot() {
            const root = createTemporaryObject(rootComponent, top)
            fixture.live.model.select(Tab.Series)
            const screen = findChild(root, "screen").item
            const browse = screen.browseModel
            compare(browse.type, "series")
            tryVerify(() => !browse.loading && browse.years.length > 0, 5000)
            compare(findChild(screen.grid, "pageHeading").text, "TV SERIES")
            const picker = findChild(screen.grid, "yearPicker")
            mouseClick(findChild(picker, "chip"))
            tryCompare(picker.popover, "opened", true)
            compare(picker.popover.width, 420)
            verify(findChild(picker.popover.contentItem, "countLine").text.endsWith(" years"))
            // Escape closes it as the platform would.
            keyClick(Qt.Key_Escape)
            tryCompare(picker.popover, "opened", false)
            compare(picker.logic.open, false)
        }

        // Choosing the tab again scrolls back so the kicker line sits at the top edge, the
        // padding above it out of view.
        function test_scrollToTopPutsTheKickerAtTheTopEdge() {
            const root = createTemporaryObject(rootComponent, top)
            fixture.live.model.select(Tab.Movies)
            const page = findChild(root, "screen").item
            tryVerify(() => !page.browseModel.loading && page.browseModel.items.count > 0, 10000)
            const kicker = findChild(page.grid.headerItem, "kicker")
            page.grid.contentY += 600
            waitForRendering(page)
            verify(kicker.mapToItem(page.grid, 0, 0).y < -500)
            fixture.live.model.select(Tab.Movies)
            tryVerify(() => Math.abs(kicker.mapToItem(page.grid, 0, 0).y) < 0.5, 2000,
                      "kicker at " + kicker.mapToItem(page.grid, 0, 0).y)
            // It stays there: nothing pulls the view back over the padding.
            waitForRendering(page)
            compare(Math.round(kicker.mapToItem(page.grid, 0, 0).y), 0)
        }
    }
}
