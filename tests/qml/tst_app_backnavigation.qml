import Brinvale
import QtQuick
import QtTest

// Going back: a page under a pushed page (a title page, or the player over one) shows, after the pop, exactly what it showed
// before, inside the root view beside the sidebar, against the stand-in.
Item {
    id: top
    width: 1360
    height: 860

    Component {
        id: rootComponent
        RootView { anchors.fill: parent; app: fixture.live }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        name: "BackNavigation"
        when: windowShown

        function init() {
            fixture.resetService()
            fixture.clearAnswerCache()
        }
        function cleanup() {
            fixture.live.model.select(Tab.Home)
            fixture.live.model.select(Tab.Home)
            if (fixture.live.api.signedIn) {
                fixture.signOut()
                tryVerify(() => !fixture.live.api.signedIn, 5000)
            }
        }

        function signIn() {
            if (!fixture.live.api.signedIn) {
                fixture.signInDemo()
                tryVerify(() => fixture.live.api.signedIn, 10000)
            }
        }

        // What the page shows: its scroll position and extent, and what is in front.
        function snapshot(page, data) {
            const s = {}
            if (data.tab === Tab.Spotlight) {
                s.index = page.spotlight.index
                s.name = findChild(page, "name").text
                s.infoY = findChild(page, "info").y
                return s
            }
            const flick = data.tab === Tab.Movies ? page.grid : findChild(page, "scroller")
            s.contentY = flick.contentY
            s.contentHeight = flick.contentHeight
            return s
        }

        function test_popRestoresThePage_data() {
            return [
                { tag: "Home near its last rows", tab: Tab.Home, signal: "loaded" },
                { tag: "My List scrolled down", tab: Tab.Library, signal: "loaded", signIn: true },
                { tag: "Movies grid scrolled down", tab: Tab.Movies, signal: "loadFinished" },
                { tag: "Spotlight on its second title", tab: Tab.Spotlight, signal: "loadingChanged" },
            ]
        }

        function test_popRestoresThePage(data) {
            if (data.signIn)
                signIn()
            const root = createTemporaryObject(rootComponent, top)
            // Choosing the tab already shown would scroll its page to the top meanwhile.
            if (fixture.live.model.tab !== data.tab)
                fixture.live.model.select(data.tab)
            const page = findChild(root, "screen").item
            let model
            if (data.tab === Tab.Home) {
                model = page.home
                tryVerify(() => !model.loading && model.rows.count > 0, 10000)
            } else if (data.tab === Tab.Library) {
                model = page.library
                tryVerify(() => !model.loading && model.showGrid, 10000)
            } else if (data.tab === Tab.Movies) {
                model = page.browseModel
                tryVerify(() => !model.loading && model.items.count > 0, 10000)
            } else {
                model = page.spotlight
                tryVerify(() => !model.loading && model.count > 0, 10000)
            }
            waitForRendering(page)

            if (data.tab === Tab.Spotlight) {
                model.moveNext()
                compare(model.index, 1)
                // The new title's column has risen into place.
                const info = findChild(page, "info")
                tryVerify(() => info.shift === 0 && info.opacity === 1)
            } else {
                const flick = data.tab === Tab.Movies ? page.grid : findChild(page, "scroller")
                // Near the end, where a shorter page would clamp the position.
                const end = flick.originY + flick.contentHeight - flick.height
                verify(end - flick.originY > 200, "the page scrolls: " + (end - flick.originY))
                flick.contentY = end - 40
                // A grid that pages in as it scrolls settles first (the read it asks for starts
                // on the next turn of the event loop).
                waitForRendering(page)
                tryVerify(() => !model.loading, 10000)
                waitForRendering(page)
            }
            const before = snapshot(page, data)
            verify(before.contentY === undefined || before.contentY > 200, JSON.stringify(before))

            fixture.openLiveTitle(1)
            compare(fixture.live.model.path.count, 1)
            waitForRendering(root)
            const spy = createTemporaryObject(spyComponent, top, { target: model, signalName: data.signal })

            fixture.live.model.goBack()
            verify(page.visible)
            compare(JSON.stringify(snapshot(page, data)), JSON.stringify(before), "as the pop leaves it")
            // The page reads again on its return; the answer changes nothing that shows.
            tryVerify(() => spy.count > 0 && !model.loading, 10000)
            waitForRendering(page)
            compare(JSON.stringify(snapshot(page, data)), JSON.stringify(before), "after the page's new read")
        }

        // Left while its next page is read: the new read on return drops that answer, and the
        // grid asks for the page again, so it goes on paging where it stands.
        function test_gridPagingGoesOnAfterThePop() {
            const root = createTemporaryObject(rootComponent, top)
            if (fixture.live.model.tab !== Tab.Movies)
                fixture.live.model.select(Tab.Movies)
            const page = findChild(root, "screen").item
            const model = page.browseModel
            const flick = page.grid
            tryVerify(() => !model.loading && model.items.count > 0, 10000)
            waitForRendering(page)
            wait(0)
            tryVerify(() => !model.loading, 10000)
            const count = model.items.count
            verify(model.hasMore)
            verify(fixture.script("catalog", { delay_ms: 1000 }))
            flick.contentY = flick.originY + flick.contentHeight - flick.height
            tryVerify(() => model.showBottomLoader, 5000)
            const place = flick.contentY

            fixture.openLiveTitle(1)
            waitForRendering(root)
            fixture.live.model.goBack()
            tryVerify(() => model.items.count > count, 10000)
            tryVerify(() => !model.loading && !model.showBottomLoader, 10000)
            compare(flick.contentY, place)
        }

        function titlePage(root) {
            const detail = findChild(root, "detail")
            for (let i = 0; i < detail.children.length; ++i) {
                const c = detail.children[i]
                if (c.item && c.item.objectName === "titlePage")
                    return c.item
            }
            return null
        }

        // A title page under the player keeps its place: hidden, its blocks keep their heights.
        function test_popRestoresTheTitlePage_data() {
            return [
                { tag: "movie", id: 1 },
                { tag: "series with episodes in progress", id: 85, signIn: true },
            ]
        }

        function test_popRestoresTheTitlePage(data) {
            if (data.signIn)
                signIn()
            const root = createTemporaryObject(rootComponent, top)
            fixture.openLiveTitle(data.id)
            const page = titlePage(root)
            verify(page !== null)
            const model = page.model
            tryVerify(() => model.hasItem && !model.episodesLoading && model.people.count > 0
                      && model.similar.count > 0, 10000)
            if (data.signIn)
                tryVerify(() => model.episodes.count > 0, 10000)
            waitForRendering(page)
            const flick = findChild(page, "titleScroller")
            const end = flick.originY + flick.contentHeight - flick.height
            verify(end - flick.originY > 200, "the page scrolls: " + (end - flick.originY))
            flick.contentY = end - 40
            waitForRendering(page)
            const before = { contentY: flick.contentY, contentHeight: flick.contentHeight }

            fixture.live.model.play(1, 0)
            compare(fixture.live.model.path.count, 2)
            verify(!page.visible)
            waitForRendering(root)

            fixture.live.model.goBack()
            compare(fixture.live.model.path.count, 1)
            verify(page.visible)
            const after = { contentY: flick.contentY, contentHeight: flick.contentHeight }
            compare(JSON.stringify(after), JSON.stringify(before), "as the pop leaves it")
            fixture.live.model.goBack()
        }
    }
}
