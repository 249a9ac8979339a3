import Brinvale
import QtQuick
import QtTest

// The Home page's states against the stand-in: skeletons during the first read, the error
// panel and its retry, an empty answer, and the page inside the root view.
Item {
    id: top
    width: 1300
    height: 900

    Component {
        id: homeComponent
        HomeView { anchors.fill: parent; app: fixture.live }
    }
    Component {
        id: rootComponent
        RootView { anchors.fill: parent; app: fixture.live }
    }

    SignalSpy { id: loadedSpy; signalName: "loaded" }

    TestCase {
        name: "HomeView"
        when: windowShown

        function init() {
            fixture.resetService()
            fixture.clearAnswerCache()
            if (fixture.live.api.signedIn) {
                fixture.signOut()
                tryVerify(() => !fixture.live.api.signedIn, 5000)
            }
            fixture.live.model.select(Tab.Home)
        }

        function test_skeletonsWhileTheFirstReadRuns() {
            fixture.script("home", { delay_ms: 800 })
            const page = createTemporaryObject(homeComponent, top)
            verify(page.home.loading)
            verify(findChild(page, "heroSkeleton").visible)
            verify(findChild(page, "rowSkeletons").visible)
            verify(findChild(page, "heroSkeletonBlocks") !== null)
            verify(findChild(findChild(page, "rowSkeletons"), "art") !== null)
            verify(!findChild(page, "heroSlot").visible)
            tryVerify(() => !page.home.loading, 10000)
            verify(!findChild(page, "heroSkeleton").visible)
            verify(!findChild(page, "rowSkeletons").visible)
            // Hidden, they are not kept: a page read from the disk cache never makes them.
            tryVerify(() => findChild(page, "heroSkeletonBlocks") === null)
            tryVerify(() => findChild(findChild(page, "rowSkeletons"), "art") === null)
            verify(findChild(page, "heroSlot").visible)
            compare(findChild(page, "heroKicker").text, "FEATURED TONIGHT")
            verify(page.home.rows.count > 0)
            verify(findChild(page, "fotdCard") !== null)
            verify(findChild(page, "fotdKicker").text.startsWith("FILM OF THE DAY · "))
            // The rows block overlaps the hero's bottom by 60 points.
            compare(findChild(page, "rowsBlock").y, page.home.heroHeight - 60)
        }

        function test_errorPanelThenRetryWithoutSkeletons() {
            fixture.script("home", { status: 500, body: { ok: false, error: "Down for maintenance." } })
            const page = createTemporaryObject(homeComponent, top)
            const panel = findChild(page, "errorPanel")
            tryVerify(() => panel.visible, 10000)
            compare(findChild(panel, "message").text, "Down for maintenance.")
            verify(!findChild(page, "heroSkeleton").visible)
            verify(!findChild(page, "rowSkeletons").visible)

            fixture.script("home", { delay_ms: 600 })
            mouseClick(findChild(panel, "retryButton"))
            verify(!panel.visible)
            verify(!findChild(page, "heroSkeleton").visible)
            verify(!findChild(page, "rowSkeletons").visible)
            tryVerify(() => page.home.rows.count > 0, 10000)
            verify(!panel.visible)
        }

        function test_emptyAnswerGivesAnEmptyPage() {
            fixture.script("home", { body: { ok: true, data: {} } })
            const page = createTemporaryObject(homeComponent, top)
            tryVerify(() => !page.home.loading, 10000)
            verify(!findChild(page, "heroSlot").visible)
            verify(!findChild(page, "heroSkeleton").visible)
            verify(!findChild(page, "errorPanel").visible)
            compare(page.home.rows.count, 0)
            // Without heroes the block starts 14 points below the top.
            compare(findChild(page, "rowsBlock").y, 14)
        }

        function test_dotsAndSeeAll() {
            const page = createTemporaryObject(homeComponent, top)
            tryVerify(() => page.home.heroes.count >= 2, 10000)
            const dots = findChild(page, "dots")
            compare(dots.opacity, 1)
            // The dots settle once the heroes are laid out: click until one lands (a click on
            // the chosen dot again changes nothing).
            const dot1 = findChild(page, "dot1")
            tryVerify(() => { mouseClick(dot1); return page.home.index === 1 }, 5000)
            compare(findChild(page, "heroKicker").text, "ALSO ON BRINVALE")
            tryCompare(findChild(page, "dot1"), "width", 26)
            // "See all" of the first row selects its tab.
            const row = findChild(page, "row0")
            const seeAll = findChild(row, "seeAll")
            verify(seeAll.visible)
            seeAll.clicked()
            compare(fixture.live.model.tab, Tab.Spotlight)
        }

        // Inside the root view: a popped title page makes Home read again.
        function test_readsAgainWhenItComesBack() {
            const root = createTemporaryObject(rootComponent, top)
            const screen = findChild(root, "screen")
            tryVerify(() => screen.item && screen.item.home && !screen.item.home.loading, 10000)
            const page = screen.item
            loadedSpy.target = page.home
            loadedSpy.clear()
            page.home.selectDot(1)
            page.home.openItem(page.home.hero)
            tryVerify(() => !screen.visible)
            verify(!page.home.shown)
            fixture.live.model.goBack()
            tryVerify(() => screen.visible)
            loadedSpy.wait(5000)
            compare(loadedSpy.count, 1)
            compare(page.home.index, 0)
        }

        // A page pushed over Home stops the hero's slow zoom where it was heading: nothing
        // unseen keeps the window redrawing.
        function test_zoomStandsStillUnderAPushedPage() {
            const root = createTemporaryObject(rootComponent, top)
            const screen = findChild(root, "screen")
            tryVerify(() => screen.item && screen.item.home && !screen.item.home.loading, 10000)
            const page = screen.item
            const zoom = findChild(page, "heroZoom")
            page.home.selectDot(1)
            tryVerify(() => page.home.push && zoom.scale > 1)
            verify(zoom.scale < 1.05)
            page.home.openItem(page.home.hero)
            tryVerify(() => !screen.visible)
            compare(zoom.scale, 1.06)
            fixture.live.model.goBack()
            tryVerify(() => screen.visible)
            compare(zoom.scale, 1.06)
        }

        // A row is drawn only while some of it shows in the scroller: the renderer would draw
        // every row below the window, and the first row starts below it.
        function test_rowsAreDrawnOnlyInView_data() {
            // `edge`: where the scroller's view is put against the first row; `by`: points past it.
            return [
                { tag: "at the top", edge: "none", by: 0, drawn: false },
                { tag: "view's bottom on the row's top", edge: "top", by: 0, drawn: false },
                { tag: "one point of the row shows", edge: "top", by: 1, drawn: true },
                { tag: "the row's bottom leaving", edge: "bottom", by: -1, drawn: true },
                { tag: "view's top on the row's bottom", edge: "bottom", by: 0, drawn: false },
            ]
        }
        function test_rowsAreDrawnOnlyInView(data) {
            const root = createTemporaryObject(rootComponent, top)
            const screen = findChild(root, "screen")
            tryVerify(() => screen.item && screen.item.home && screen.item.home.rows.count > 1, 10000)
            const page = screen.item
            const scroller = findChild(page, "scroller")
            const row = findChild(page, "row0")
            const last = findChild(page, "row" + (page.home.rows.count - 1))
            const block = findChild(page, "rowsBlock")
            // The hero and the film of the day take their heights once the answer is laid out.
            tryVerify(() => block.y + row.y > scroller.height, 5000, "the first row starts below the window")
            const rowTop = block.y + row.y
            compare(last.opacity, 0)
            scroller.contentY = data.edge === "top" ? rowTop - scroller.height + data.by
                              : data.edge === "bottom" ? rowTop + row.height + data.by : 0
            compare(row.opacity, data.drawn ? 1 : 0)
            scroller.contentY = scroller.contentHeight - scroller.height
            compare(last.opacity, 1)
        }

        // Tab through the rows: whatever takes the focus inside the page is scrolled into view,
        // down and back up, so a row reached by keyboard is drawn and seen.
        function test_focusIsScrolledIntoView() {
            const root = createTemporaryObject(rootComponent, top)
            const screen = findChild(root, "screen")
            tryVerify(() => screen.item && screen.item.home && screen.item.home.rows.count > 3, 10000)
            const page = screen.item
            const scroller = findChild(page, "scroller")
            const block = findChild(page, "rowsBlock")
            const rowIndex = (item) => {
                for (let i = 0; i < page.home.rows.count; ++i) {
                    const row = findChild(page, "row" + i)
                    for (let p = item; p; p = p.parent)
                        if (p === row) return i
                }
                return -1
            }
            const shows = (item) => {
                const r = item.mapToItem(scroller.contentItem, 0, 0, item.width, item.height)
                return r.y >= scroller.contentY - 0.5 && r.y + r.height <= scroller.contentY + scroller.height + 0.5
            }
            const inView = (item) => {
                const r = item.mapToItem(scroller.contentItem, 0, 0, item.width, item.height)
                return r.y + r.height > scroller.contentY && r.y < scroller.contentY + scroller.height
            }
            tryVerify(() => block.y + findChild(page, "row0").y > scroller.height, 5000, "the first row starts below the window")
            compare(scroller.contentY, 0)
            const first = findChild(findChild(page, "row0"), "card0")
            first.forceActiveFocus(Qt.TabFocusReason)
            verify(shows(first), "the first row's card shows")
            verify(findChild(page, "row0").opacity === 1)
            // On until the first row has left the view.
            const row0 = findChild(page, "row0")
            let presses = 0
            while (inView(row0) && presses < 120) {
                keyClick(Qt.Key_Tab)
                ++presses
                const item = page.Window.activeFocusItem
                verify(item, "something holds the focus")
                if (rowIndex(item) >= 0) {
                    verify(shows(item), "Tab " + presses + ": " + item + " in row " + rowIndex(item) + " shows")
                    compare(findChild(page, "row" + rowIndex(item)).opacity, 1)
                }
            }
            verify(!inView(row0), "Tab went down the page")
            compare(row0.opacity, 0)
            while (rowIndex(page.Window.activeFocusItem) !== 0 && presses < 240) {
                keyClick(Qt.Key_Backtab)
                ++presses
                const item = page.Window.activeFocusItem
                if (rowIndex(item) >= 0)
                    verify(shows(item), "Shift+Tab: " + item + " in row " + rowIndex(item) + " shows")
            }
            compare(rowIndex(page.Window.activeFocusItem), 0)
            compare(row0.opacity, 1)
        }

        // Rows within a view's height of the view hold their pictures, so one scrolled to has
        // them; rows further away hold none, and those never near have no cards.
        function test_farRowsHoldNoPictures() {
            const root = createTemporaryObject(rootComponent, top)
            const screen = findChild(root, "screen")
            tryVerify(() => screen.item && screen.item.home && screen.item.home.rows.count > 3, 10000)
            const page = screen.item
            const scroller = findChild(page, "scroller")
            const picture = (row) => findChild(findChild(findChild(page, "row" + row), "card0"), "art").image
            const last = page.home.rows.count - 1
            const lastRow = findChild(page, "row" + last)
            // The first row is below the window, yet near enough.
            tryVerify(() => picture(0).hasImage, 10000)
            // The column places its rows in a later pass than the first row's picture can come.
            tryVerify(() => scroller.contentHeight - scroller.height > 2 * scroller.height, 5000, "the last row is far down")
            // A row never near has no cards yet.
            compare(lastRow.list.count, 0)
            compare(findChild(lastRow, "card0"), null)
            scroller.contentY = scroller.contentHeight - scroller.height
            tryVerify(() => picture(last).hasImage, 10000)
            verify(!picture(0).hasImage)
            verify(!picture(0).ringVisible)
            lastRow.pager.pageForward()
            tryVerify(() => lastRow.list.contentX > lastRow.list.originX)
            const paged = lastRow.list.contentX
            scroller.contentY = 0
            verify(!picture(last).hasImage)
            tryVerify(() => picture(0).hasImage, 10000)
            // Cards once made stay, paged where they were.
            verify(lastRow.list.count > 0)
            compare(lastRow.list.contentX, paged)
        }

        // Signing in while Home is shown reads it again with the user's rows.
        function test_signInReloads() {
            const page = createTemporaryObject(homeComponent, top)
            tryVerify(() => !page.home.loading, 10000)
            const rows = page.home.rows.count
            fixture.signInDemo()
            tryVerify(() => page.home.rows.count === rows + 2, 10000)
            fixture.signOut()
            tryVerify(() => page.home.rows.count === rows, 10000)
        }
    }
}
