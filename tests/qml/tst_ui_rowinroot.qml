import Brinvale
import QtQuick
import QtTest

// A card row where it lives: on a page of the navigation column, beside the sidebar.
Item {
    id: top
    width: 1360
    height: 860

    Component {
        id: rootComponent
        RootView { anchors.fill: parent; app: fixture.app }
    }
    Component {
        id: pageComponent
        // The usual page frame: 44 points in from the column's sides, 40 from its top.
        Rectangle {
            anchors.fill: parent
            color: Theme.background
            property alias row: row
            property alias items: items
            ItemListModel { id: items }
            RowView {
                id: row
                x: 44
                y: 40
                width: parent.width - 88
                header: "Trending"
                items: items
                appModel: fixture.app.model
            }
        }
    }

    TestCase {
        name: "RowInRoot"
        when: windowShown

        function cleanup() {
            fixture.app.model.select(Tab.Home)
            fixture.app.model.select(Tab.Home)
        }

        function pagedRow() {
            const root = createTemporaryObject(rootComponent, top)
            const page = createTemporaryObject(pageComponent, findChild(root, "detail"))
            fixture.fillItems(page.items, 12, 1)
            waitForRendering(page)
            page.row.pager.pageForward()
            tryCompare(findChild(page.row, "glide"), "running", false)
            waitForRendering(page)
            return { root: root, page: page }
        }

        function test_keyboardReachesSidebarRowsCardsAndChevrons() {
            const root = createTemporaryObject(rootComponent, top)
            const page = createTemporaryObject(pageComponent, findChild(root, "detail"))
            fixture.fillItems(page.items, 12, 1)
            waitForRendering(page)
            const sidebar = findChild(root, "sidebar")

            // Sidebar rows: named, reached with Tab, chosen with Space or Return.
            const home = findChild(sidebar, "row" + Tab.Home)
            const series = findChild(sidebar, "row" + Tab.Series)
            compare(series.Accessible.name, "TV Series")
            home.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Tab)
            verify(series.activeFocus)
            keyClick(Qt.Key_Space)
            compare(fixture.app.model.tab, Tab.Series)
            keyClick(Qt.Key_Backtab)
            keyClick(Qt.Key_Return)
            compare(fixture.app.model.tab, Tab.Movies)

            // Cards: named after their title, opened with Return, ringed while focused.
            const card = findChild(page.row, "card0")
            compare(card.Accessible.name, "Title 1")
            card.forceActiveFocus()
            verify(findChild(card, "focusRing").visible)
            keyClick(Qt.Key_Tab)
            const next = findChild(page.row, "card1")
            verify(next.activeFocus)
            verify(!findChild(card, "focusRing").visible)
            keyClick(Qt.Key_Return)
            compare(fixture.app.model.path.count, 1)
            compare(fixture.app.model.preview(2).name, "Title 2")
            fixture.app.model.goBack()

            // Chevrons: named, pressed with Return or Space.
            const forward = findChild(page.row, "forwardButton")
            const back = findChild(page.row, "backButton")
            compare(forward.Accessible.name, "Next titles")
            compare(back.Accessible.name, "Previous titles")
            forward.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            compare(page.row.pager.first, 4)
            back.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            compare(page.row.pager.first, 0)
        }

        function test_sidebarClickAfterPagingSelectsTheSection() {
            const v = pagedRow()
            const movies = findChild(findChild(v.root, "sidebar"), "row" + Tab.Movies)
            // Right of the title, where a paged-past card used to lie.
            const p = movies.mapToItem(v.root, movies.width - 30, movies.height / 2)
            mouseClick(v.root, p.x, p.y)
            compare(fixture.app.model.tab, Tab.Movies)
            compare(fixture.app.model.path.count, 0)
        }

        function test_nothingOfThePagedRowDrawsOverTheSidebar() {
            const v = pagedRow()
            const sidebar = findChild(v.root, "sidebar")
            const image = grabImage(v.root)
            const list = v.page.row.list
            const top = list.mapToItem(v.root, 0, 0).y
            const left = list.mapToItem(v.root, 0, 0).x
            // Across the strip's height: the sidebar's bare edges beside its rows, and the
            // page between the sidebar and the row's scroll area.
            const xs = [2, 5, 8, sidebar.width - 8, sidebar.width - 5, sidebar.width - 2]
            for (let x = sidebar.width + 2; x < left - 1; x += 4)
                xs.push(x)
            for (let y = top + 2; y < top + list.height - 2; y += 5) {
                for (const x of xs) {
                    const want = x < sidebar.width ? Theme.surface : Theme.background
                    verify(Qt.colorEqual(image.pixel(x, y), want),
                           "drawn over at " + x + "," + y + ": " + image.pixel(x, y))
                }
            }
        }
    }
}
