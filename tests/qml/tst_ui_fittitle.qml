import Brinvale
import QtQuick
import QtTest

// The long display titles where they live (Home hero, title page, Spotlight, each inside the
// root view beside the sidebar): at most two lines at full size, smaller (never below 0.6 of
// it) only when two lines do not hold the title, and a box as tall as the lines drawn.
Item {
    id: top
    width: 1360
    height: 860

    Component {
        id: rootComponent
        RootView { anchors.fill: parent; app: fixture.live }
    }
    TextMetrics { id: metrics }

    readonly property string shortName: "DUNE"
    readonly property string twoLineName: "THE LONG NIGHT OF THE SILVER HARBOUR"
    readonly property string tooLongName: "BURNING MERIDIAN RETURNS TO THE LONG NIGHT OF THE SILVER HARBOUR AGAIN"

    TestCase {
        name: "FitTitle"
        when: windowShown

        property bool motionBefore: false
        function initTestCase() {
            // No trailer on the title page (and so no web engine).
            motionBefore = Ui.reduceMotion
            Ui.reduceMotion = true
        }
        function cleanupTestCase() { Ui.reduceMotion = motionBefore }
        function init() {
            fixture.resetService()
            fixture.clearAnswerCache()
        }
        function cleanup() {
            while (fixture.live.model.path.count > 0)
                fixture.live.model.goBack()
            fixture.live.model.select(Tab.Home)
            fixture.live.model.select(Tab.Home)
        }

        function topTitlePage(root) {
            const detail = findChild(root, "detail")
            for (let i = detail.children.length - 1; i >= 0; --i) {
                const c = detail.children[i]
                if (c.visible && c.item && c.item.model && c.item.model.titleId !== undefined)
                    return c.item
            }
            return null
        }

        // The service's answers that put `name` in `place`.
        function script(place, name) {
            const entry = { id: 4242, title: name, type: "movie", year: 2001 }
            if (place === "hero")
                fixture.script("home", { times: 3, body: { ok: true, data: { featured: [entry] } } })
            else if (place === "title page")
                fixture.script("title", { times: 3, body: { ok: true, data: entry } })
            else
                fixture.script("spotlight", { times: 3, body: { ok: true, data: { items: [entry] } } })
        }

        // The title element of `place`, and its full size.
        function shownTitle(root, place) {
            if (place === "hero") {
                const page = findChild(root, "screen").item
                tryVerify(() => !page.home.loading && page.home.hasHero, 10000)
                return { item: findChild(page, "heroTitle"), full: 78 }
            }
            if (place === "title page") {
                fixture.openLiveTitle(4242)
                let page = null
                tryVerify(() => (page = topTitlePage(root)) !== null && page.model.hasItem, 10000)
                return { item: findChild(page, "titleName"), full: 68 }
            }
            fixture.live.model.select(Tab.Spotlight)
            const page = findChild(root, "screen").item
            tryVerify(() => page.spotlight.count === 1, 10000)
            return { item: findChild(page, "name"), full: page.spotlight.nameSize }
        }

        function test_titles_data() {
            const rows = []
            for (const place of ["hero", "title page", "Spotlight"]) {
                rows.push({ tag: place + ", short", place: place, name: top.shortName, lines: 1, shrinks: false })
                rows.push({ tag: place + ", two lines", place: place, name: top.twoLineName, lines: 2, shrinks: false })
                rows.push({ tag: place + ", too long for two", place: place, name: top.tooLongName, lines: 2, shrinks: true })
            }
            return rows
        }

        function test_titles(data) {
            script(data.place, data.name)
            const root = createTemporaryObject(rootComponent, top)
            const shown = shownTitle(root, data.place)
            const title = shown.item
            compare(title.text, data.name)
            waitForRendering(title)

            // The fixture: the name on one line at full size is as long as the row says.
            metrics.font = Fonts.displayFont(shown.full)
            metrics.text = data.name
            const oneLine = metrics.advanceWidth / title.width
            if (data.lines === 1)
                verify(oneLine < 0.9, "one line: " + oneLine)
            else if (!data.shrinks)
                verify(oneLine > 1.05 && oneLine < 1.8, "two lines: " + oneLine)
            else
                verify(oneLine > 2.05 && oneLine < 3, "too long: " + oneLine)

            compare(title.lineCount, data.lines)
            verify(!title.truncated)
            if (data.shrinks) {
                verify(title.font.pixelSize < shown.full, "drawn at " + title.font.pixelSize)
                verify(title.font.pixelSize >= shown.full * 0.6, "drawn at " + title.font.pixelSize)
            } else {
                compare(title.font.pixelSize, shown.full)
            }
            // No empty band: the box is as tall as the lines drawn.
            fuzzyCompare(title.height, title.contentHeight + title.topPadding + title.bottomPadding, 1)
        }
    }
}
