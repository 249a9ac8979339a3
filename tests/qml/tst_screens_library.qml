import Brinvale
import QtQuick
import QtTest

// The My List page's states against the stand-in.
Item {
    id: top
    width: 1300
    height: 900

    Component {
        id: libraryComponent
        LibraryView { anchors.fill: parent; app: fixture.live }
    }

    TestCase {
        name: "LibraryView"
        when: windowShown

        function signIn() {
            if (!fixture.live.api.signedIn) {
                fixture.signInDemo()
                tryVerify(() => fixture.live.api.signedIn, 10000)
            }
        }

        function init() {
            fixture.resetService()
            if (fixture.live.api.signedIn) {
                fixture.signOut()
                tryVerify(() => !fixture.live.api.signedIn, 5000)
            }
            fixture.live.model.select(Tab.Library)
        }

        function test_signedOutPrompt() {
            const page = createTemporaryObject(libraryComponent, top)
            verify(findChild(page, "signedOutContent").visible)
            verify(!findChild(page, "signedInContent").visible)
            compare(fixture.requests("library"), 0)
            mouseClick(findChild(page, "signInButton"))
            compare(fixture.live.model.tab, Tab.Account)
        }

        function test_ringWhileTheFirstReadRuns() {
            signIn()
            fixture.script("library", { delay_ms: 800 })
            const page = createTemporaryObject(libraryComponent, top)
            verify(findChild(page, "loadingRing").visible)
            verify(!findChild(page, "emptyText").visible)
            compare(findChild(page, "watchlistHeading").text, "My watchlist")
            tryVerify(() => !page.library.loading, 10000)
            verify(!findChild(page, "loadingRing").visible)
            compare(findChild(page, "watchlistHeading").text, "My watchlist · 3")
            verify(findChild(page, "continueRow").visible)
            verify(findChild(page, "watchedRow").visible)
        }

        function test_errorPanelAndRetry() {
            signIn()
            fixture.script("library", { status: 500, body: { ok: false, error: "Try later." } })
            const page = createTemporaryObject(libraryComponent, top)
            const panel = findChild(page, "errorPanel")
            tryVerify(() => panel.visible, 10000)
            compare(findChild(panel, "message").text, "Try later.")
            mouseClick(findChild(panel, "retryButton"))
            verify(!panel.visible)
            tryVerify(() => page.library.list.count === 3, 10000)
        }

        function test_emptyLists() {
            signIn()
            fixture.script("library", { body: { ok: true, data: {} } })
            const page = createTemporaryObject(libraryComponent, top)
            tryVerify(() => !page.library.loading, 10000)
            verify(findChild(page, "emptyText").visible)
            compare(findChild(page, "emptyText").text, "Nothing saved yet. Use “My List” on any title.")
            verify(!findChild(page, "continueRow").visible)
            verify(!findChild(page, "watchedRow").visible)
        }

        function test_signOutWhileShown() {
            signIn()
            const page = createTemporaryObject(libraryComponent, top)
            tryVerify(() => !page.library.loading, 10000)
            fixture.signOut()
            tryVerify(() => findChild(page, "signedOutContent").visible, 5000)
        }
    }
}
