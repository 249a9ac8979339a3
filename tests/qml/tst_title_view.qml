import Brinvale
import QtQuick
import QtTest

// The title page where it lives (in the root view beside the sidebar), against the stand-in.
// Reduce motion is on here, so no trailer view (and no web engine) is made.
Item {
    id: top
    width: 1360
    height: 860

    Component {
        id: rootComponent
        RootView { anchors.fill: parent; app: fixture.live }
    }

    TestCase {
        name: "TitleView"
        when: windowShown

        property bool motionBefore: false
        function initTestCase() {
            motionBefore = Ui.reduceMotion
            Ui.reduceMotion = true
        }
        function cleanupTestCase() { Ui.reduceMotion = motionBefore }
        function cleanup() {
            while (fixture.live.model.path.count > 0)
                fixture.live.model.goBack()
        }

        function topPage(root) {
            const detail = findChild(root, "detail")
            for (let i = detail.children.length - 1; i >= 0; --i) {
                const c = detail.children[i]
                if (c.visible && c.item && c.item.model && c.item.model.titleId !== undefined)
                    return c.item
            }
            return null
        }

        function openPage(root, id) {
            fixture.openLiveTitle(id)
            let page = null
            tryVerify(() => (page = topPage(root)) !== null && page.titleId === id)
            return page
        }

        function test_series() {
            const root = createTemporaryObject(rootComponent, top)
            const page = openPage(root, 85)
            tryVerify(() => page.model.hasItem && page.model.episodes.count === 7, 10000)
            compare(findChild(page, "kicker").text, "TV SERIES \u00B7 17 EPISODES")
            verify(findChild(page, "seasonChips").visible)
            verify(findChild(page, "episodeList").visible)
            verify(!findChild(page, "seasonsEmpty").visible)
            // A season chip reads that season.
            page.model.selectSeason(2)
            tryVerify(() => !page.model.episodesLoading && page.model.episodes.count === 6, 10000)
            // With reduce motion the key is kept (Trailer button) but nothing starts.
            verify(page.model.trailerKey.length === 11)
            verify(findChild(page, "trailerButton").visible)
            verify(!page.model.trailerStarted)
            compare(page.inlineTrailer, null)
            // Back pops the page.
            mouseClick(findChild(page, "backButton"))
            compare(fixture.live.model.path.count, 0)
        }

        function test_movieActions() {
            const root = createTemporaryObject(rootComponent, top)
            const page = openPage(root, 1)
            tryVerify(() => page.model.hasItem, 10000)
            compare(findChild(page, "kicker").text, "MOVIE")
            verify(!findChild(page, "seasonsSection").visible)
            compare(findChild(page, "playButton").text, "Play")
            // Return plays the title from wherever the focus is.
            keyClick(Qt.Key_Return)
            compare(fixture.live.model.path.count, 2)
        }

        function test_failedReadShowsTheErrorPanel() {
            const root = createTemporaryObject(rootComponent, top)
            const page = openPage(root, 987654)
            const panel = findChild(page, "titleError")
            tryVerify(() => panel.visible, 10000)
            compare(panel.title, "Couldn\u2019t open this title")
            compare(panel.message, "This title is no longer available.")
            verify(!page.model.hasItem)
        }

        function itemsNamed(item, name) {
            let found = []
            if (item.objectName === name && item.visible)
                found.push(item)
            for (let i = 0; i < item.children.length; ++i)
                found = found.concat(itemsNamed(item.children[i], name))
            return found
        }

        // A season of 10,000 episodes and 50,000 seasons: only what is near the view is made,
        // and it follows the page as it scrolls.
        function test_longListsAreMadeLazily() {
            let seasons = []
            for (let s = 1; s <= 50000; ++s)
                seasons.push(s)
            let items = []
            for (let i = 1; i <= 10000; ++i)
                items.push({ id: 300000 + i, season: 1, episode: i, name: "Episode name " + i, duration_seconds: 1200 })
            fixture.clearAnswerCache()
            verify(fixture.script("title", { body: JSON.stringify({ ok: true, data: {
                id: 9403, title: "Long Run", type: "series", seasons: seasons } }) }))
            verify(fixture.script("episodes", { body: JSON.stringify({ ok: true, data: { items: items } }) }))
            const root = createTemporaryObject(rootComponent, top)
            const page = openPage(root, 9403)
            tryVerify(() => page.model.hasItem && !page.model.episodesLoading && page.model.episodes.count === 10000, 20000)
            const view = findChild(page, "episodeView")
            const chips = findChild(page, "seasonChips")
            verify(chips.visible)
            verify(itemsNamed(chips, "seasonChip").length < 40)
            compare(itemsNamed(chips, "seasonChip")[0].text, "Season 1")
            verify(findChild(page, "episodeList").height > 10000 * 60)

            // Down to the list: its first rows, and no more than about a screen of them.
            page.scroller.contentY = page.model.headerHeight
            tryVerify(() => itemsNamed(view, "episodeRow").length > 0)
            let rows = itemsNamed(view, "episodeRow")
            verify(rows.length < 40, rows.length)
            verify(rows.some(r => r.episode.number === 1))
            // At the page's end the last episode is there, above the sections that follow. Should
            // the page's height change after the move (a later layout pass on a loaded machine),
            // the move is made again; where the row sits is checked below.
            tryVerify(() => {
                page.scroller.contentY = page.scroller.contentHeight - page.scroller.height
                return itemsNamed(view, "episodeRow").some(r => r.episode.number === 10000)
            }, 20000)
            rows = itemsNamed(view, "episodeRow")
            verify(rows.length < 40, rows.length)
            const last = rows.find(r => r.episode.number === 10000)
            const bottom = last.mapToItem(page, 0, last.height).y
            verify(bottom <= page.height && bottom > 0, bottom)
            verify(!rows.some(r => r.episode.number === 1))
        }

        // Rows of two heights (every third episode has a progress bar): the list is as tall as
        // its rows, each row sits where the ones above it end, and scrolling the page through it
        // prints no warning (no binding loop between the list's height and its place).
        function test_episodeRowsOfTwoHeights() {
            failOnWarning(/Binding loop detected/)
            let items = []
            for (let i = 1; i <= 300; ++i)
                items.push({ id: 310000 + i, season: 1, episode: i, name: "Episode name " + i,
                             duration_seconds: 1200, position_seconds: i % 3 === 0 ? 600 : 0 })
            fixture.clearAnswerCache()
            verify(fixture.script("title", { body: JSON.stringify({ ok: true, data: {
                id: 9404, title: "Two Heights", type: "series", seasons: [1] } }) }))
            verify(fixture.script("episodes", { body: JSON.stringify({ ok: true, data: { items: items } }) }))
            const root = createTemporaryObject(rootComponent, top)
            const page = openPage(root, 9404)
            tryVerify(() => page.model.hasItem && !page.model.episodesLoading && page.model.episodes.count === 300, 20000)
            const list = findChild(page, "episodeList")
            const start = page.scroller.contentY
            let seen = {}
            for (let y = 0; ; y += 250) {
                page.scroller.contentY = Math.min(y, page.scroller.contentHeight - page.scroller.height)
                wait(0)
                const rows = itemsNamed(list, "episodeRow").sort((a, b) => a.episode.number - b.episode.number)
                verify(rows.length > 0 && rows.length < 40, rows.length)
                for (let i = 0; i < rows.length; ++i) {
                    const r = rows[i]
                    seen[r.episode.number] = true
                    compare(r.height, r.implicitHeight, "row " + r.episode.number)
                    if (i > 0) {
                        compare(rows[i].episode.number, rows[i - 1].episode.number + 1)
                        const gap = r.mapToItem(list, 0, 0).y - rows[i - 1].mapToItem(list, 0, rows[i - 1].height).y
                        compare(gap, 10, "above row " + r.episode.number)
                    }
                }
                if (page.scroller.contentY >= page.scroller.contentHeight - page.scroller.height)
                    break
            }
            for (let n = 1; n <= 300; ++n)
                verify(seen[n], "row " + n + " was never made")
            // The last row ends where the list ends.
            const rows = itemsNamed(list, "episodeRow")
            const last = rows.find(r => r.episode.number === 300)
            compare(last.mapToItem(list, 0, last.height).y, list.height)
        }

        // Cast and crew, reviews and similar titles as the page draws them from one answer.
        function test_sections() {
            let reviews = []
            for (let i = 1; i <= 12; ++i)
                reviews.push({ name: "Reviewer " + i, rating: i === 1 ? 8.5 : i, body: "Body " + i })
            fixture.clearAnswerCache()
            verify(fixture.script("title", { body: JSON.stringify({ ok: true, data: {
                id: 9402, title: "Sections", type: "movie", reviews: reviews,
                similar: [{ id: 0, title: "Zero" }, { title: "No id" }],
                cast: [{ name: "ann lee brown", role: "Mara", photo: "https://localhost:9/a.png" },
                       { name: "Cher", role: "Herself", photo: "http://localhost:9/c.png" }],
                crew: [{ name: "Dee Dee", job: "Director", photo: "" }] } }) }))
            const root = createTemporaryObject(rootComponent, top)
            const page = openPage(root, 9402)
            tryVerify(() => page.model.hasItem && page.model.people.count === 3, 10000)

            // At most ten reviews, in order; a number shows as its decimal text.
            const cards = itemsNamed(findChild(page, "reviewsSection"), "reviewCard")
            compare(cards.length, 10)
            verify(!findChild(page, "noReviews").visible)
            compare(findChild(cards[0], "reviewName").text, "Reviewer 1")
            compare(findChild(cards[0], "reviewRating").text, "\u2605 8.5/10")
            compare(findChild(cards[1], "reviewRating").text, "\u2605 2/10")
            compare(findChild(cards[9], "reviewBody").text, "Body 10")
            // Similar titles with no id above 0: no row.
            verify(!findChild(page, "similarRow").visible)

            // Initials on every card; a photo only from an https address; the crew's job in
            // the accent colour.
            const castList = findChild(page, "castList")
            tryVerify(() => itemsNamed(castList, "personCard").length === 3)
            const people = itemsNamed(castList, "personCard").sort((a, b) => a.x - b.x)
            compare(people.map(p => findChild(p, "personInitials").text), ["AL", "C", "DD"])
            compare(people.map(p => findChild(p, "personPhoto").visible), [true, false, false])
            compare(findChild(people[2], "personRole").text, "Director")
            verify(Qt.colorEqual(findChild(people[2], "personRole").color, Theme.accent))
            verify(Qt.colorEqual(findChild(people[0], "personRole").color, Theme.textMuted))
        }

        // A card below the window that takes the keyboard focus is scrolled into view, and so is
        // the Play button, from the page's end.
        function test_focusIsScrolledIntoView() {
            let reviews = []
            for (let i = 1; i <= 10; ++i)
                reviews.push({ name: "Reviewer " + i, rating: i, body: "Body " + i })
            fixture.clearAnswerCache()
            verify(fixture.script("title", { body: JSON.stringify({ ok: true, data: {
                id: 9405, title: "Focus", type: "movie", reviews: reviews,
                similar: [{ id: 1, title: "One" }, { id: 2, title: "Two" }] } }) }))
            const root = createTemporaryObject(rootComponent, top)
            const page = openPage(root, 9405)
            tryVerify(() => page.model.hasItem && page.model.similar.count === 2, 10000)
            const scroller = findChild(page, "titleScroller")
            const shows = (item) => {
                const r = item.mapToItem(scroller.contentItem, 0, 0, item.width, item.height)
                return r.y >= scroller.contentY - 0.5 && r.y + r.height <= scroller.contentY + scroller.height + 0.5
            }
            let card = null
            tryVerify(() => (card = findChild(findChild(page, "similarRow"), "card1")) !== null)
            compare(scroller.contentY, 0)
            verify(!shows(card), "the card starts below the window")
            card.forceActiveFocus(Qt.TabFocusReason)
            verify(shows(card))
            // Scrolled on to the end by the wheel, then back by keyboard.
            scroller.contentY = scroller.contentHeight - scroller.height
            const play = findChild(page, "playButton")
            verify(!shows(play))
            play.forceActiveFocus(Qt.BacktabFocusReason)
            verify(shows(play))
        }

        TextMetrics { id: metrics }

        // Service texts that look like markup are drawn as they are: no picture is fetched and
        // the tags show literally.
        function test_serviceTextsArePlain() {
            const port = fixture.plainPort()
            const hostile = "<img src=\"http://127.0.0.1:" + port + "/pixel.png\"><b>x</b>"
            fixture.clearAnswerCache()
            verify(fixture.script("title", { body: JSON.stringify({ ok: true, data: {
                id: 9401, title: "Plain", type: "movie", description: hostile,
                reviews: [{ name: "<i>Ann</i>", rating: 8, body: hostile }] } }) }))
            const root = createTemporaryObject(rootComponent, top)
            const page = openPage(root, 9401)
            tryVerify(() => page.model.hasItem, 10000)
            const body = findChild(page, "reviewBody")
            const description = findChild(page, "description")
            verify(body !== null && body.visible)
            compare(body.text, hostile)
            compare(description.text, hostile)
            // Drawn at the width of the whole string, tags included.
            for (const t of [body, description]) {
                metrics.font = t.font
                metrics.text = hostile
                verify(Math.abs(t.contentWidth - metrics.advanceWidth) < 2,
                       t.objectName + " " + t.contentWidth + " vs " + metrics.advanceWidth)
            }
            // A picture asked for after the texts were laid out: once it arrives, any picture
            // the texts had asked for would have arrived before it.
            createTemporaryQmlObject("import QtQuick; Image { source: \"http://127.0.0.1:" + port
                                     + "/control.png\" }", top)
            tryVerify(() => fixture.plainRequests().indexOf("/control.png") >= 0, 10000)
            compare(fixture.plainRequests().indexOf("/pixel.png"), -1)
        }

        SignalSpy { id: loads; signalName: "loadFinished" }

        function test_readsAgainWhenBackOnScreen() {
            const root = createTemporaryObject(rootComponent, top)
            const first = openPage(root, 3)
            tryVerify(() => first.model.hasItem, 10000)
            loads.target = first.model
            loads.clear()
            const second = openPage(root, 4)
            tryVerify(() => second.model.hasItem, 10000)
            compare(loads.count, 0)
            fixture.live.model.goBack()
            // The page comes back on screen and reads again.
            tryVerify(() => topPage(root) === first)
            tryVerify(() => loads.count === 1, 10000)
        }
    }
}
