import Brinvale
import QtQuick
import QtTest

// The application's window as main builds it.
TestCase {
    name: "Window"
    when: windowShown

    property var window: null

    function init() {
        const component = Qt.createComponent("qrc:/qt/qml/Brinvale/app/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null, { app: fixture.app })
        verify(window)
        waitForRendering(window.contentItem)
    }

    function cleanup() {
        window.destroy()
        window = null
        fixture.app.model.select(Tab.Home)
        fixture.app.model.select(Tab.Home)
    }

    function test_contentIs1360By860() {
        compare(window.contentItem.width, 1360)
        compare(window.contentItem.height, 860)
        verify(window.menuBar.height > 0)
    }

    // Opens the Go menu by mouse, as a viewer does.
    function openGoMenu() {
        const menu = findChild(window.menuBar, "goMenu")
        mouseClick(window.menuBar.itemAt(0))
        tryCompare(menu, "opened", true)
        return menu
    }

    function test_goMenuListsSectionsWithTheirShortcuts() {
        const menu = openGoMenu()
        const want = [["Home", "Ctrl+1"], ["Spotlight", "Ctrl+2"], ["Movies", "Ctrl+3"],
                      ["TV Series", "Ctrl+4"], ["Search", "Ctrl+F"], ["My List", "Ctrl+L"],
                      null, ["Back", "Ctrl+["]]
        compare(menu.count, want.length)
        for (let i = 0; i < want.length; ++i) {
            const item = menu.itemAt(i)
            if (want[i] === null) {
                verify(item.text === undefined, "a divider at " + i)
                continue
            }
            compare(item.text, want[i][0])
            compare(findChild(item, "shortcutText").text, want[i][1])
        }
    }

    function test_goShortcutsSwitchSections() {
        window.requestActivate()
        tryCompare(window, "active", true)
        keyClick(Qt.Key_3, Qt.ControlModifier)
        compare(fixture.app.model.tab, Tab.Movies)
        keyClick(Qt.Key_L, Qt.ControlModifier)
        compare(fixture.app.model.tab, Tab.Library)
    }

    // The items answer the mouse, and the shortcuts hold before and after the menu opened.
    function test_goMenuByMouseAndShortcutsAfterIt() {
        window.requestActivate()
        tryCompare(window, "active", true)
        keyClick(Qt.Key_4, Qt.ControlModifier)
        compare(fixture.app.model.tab, Tab.Series)
        const menu = openGoMenu()
        const movies = menu.itemAt(2)
        compare(movies.text, "Movies")
        mouseClick(movies)
        compare(fixture.app.model.tab, Tab.Movies)
        tryCompare(menu, "opened", false)
        keyClick(Qt.Key_F, Qt.ControlModifier)
        compare(fixture.app.model.tab, Tab.Search)
        openGoMenu()
        keyClick(Qt.Key_Escape)
        tryCompare(menu, "opened", false)
        compare(menu.count, 8)
        keyClick(Qt.Key_L, Qt.ControlModifier)
        compare(fixture.app.model.tab, Tab.Library)
    }
}
