import Brinvale
import QtQuick
import QtTest

// Pictures of Home, My List and Account where they live, against the stand-in.
Item {
    id: top
    width: 1360
    height: 860

    Component {
        id: rootComponent
        RootView { anchors.fill: parent; app: fixture.live }
    }

    TestCase {
        name: "HomeShots"
        when: windowShown

        function shoot(item, name) {
            // Artwork arrives over the network: give it a moment to come in and fade.
            wait(1500)
            waitForRendering(item)
            const path = fixture.shotPath(name)
            if (path === "")
                return
            grabImage(item).save(path)
            verify(fixture.exists(path), path)
        }

        function screenOf(root) {
            return findChild(root, "screen").item
        }

        function signOut() {
            if (fixture.live.api.signedIn) {
                fixture.signOut()
                tryVerify(() => !fixture.live.api.signedIn, 5000)
            }
        }

        function init() {
            fixture.resetService()
            signOut()
        }

        function cleanup() {
            signOut()
            fixture.live.model.select(Tab.Home)
        }

        function test_home() {
            const root = createTemporaryObject(rootComponent, top)
            fixture.live.model.select(Tab.Home)
            tryVerify(() => screenOf(root).home && !screenOf(root).home.loading, 10000)
            shoot(root, "home-signed-out")
            fixture.signInDemo()
            tryVerify(() => screenOf(root).home.rows.count === 10, 10000)
            shoot(root, "home-signed-in")
            // The rows under the hero.
            screenOf(root).scroller.contentY = screenOf(root).home.heroHeight - 200
            shoot(root, "home-signed-in-rows")
        }

        function test_myList() {
            fixture.signInDemo()
            tryVerify(() => fixture.live.api.signedIn, 10000)
            const root = createTemporaryObject(rootComponent, top)
            fixture.live.model.select(Tab.Library)
            tryVerify(() => screenOf(root).library && !screenOf(root).library.loading
                      && screenOf(root).library.list.count > 0, 10000)
            shoot(root, "mylist-signed-in")
        }

        function test_account() {
            const root = createTemporaryObject(rootComponent, top)
            fixture.live.model.select(Tab.Account)
            tryVerify(() => screenOf(root).account !== undefined, 5000)
            const account = screenOf(root).account
            account.email = "demo.example"
            account.requestSubmit()
            compare(account.message, "Enter a valid email address.")
            shoot(root, "account-signed-out-validation")
            fixture.signInDemo()
            tryVerify(() => fixture.live.api.signedIn, 10000)
            shoot(root, "account-signed-in")
        }
    }
}
