import Brinvale
import QtQuick
import QtTest

// The account chip drawn as the person sees it, before and after signing in.
Item {
    id: top
    width: 300
    height: 860

    Component {
        id: sidebarComponent
        Sidebar { width: 232; height: 860; app: fixture.live }
    }

    TestCase {
        name: "SidebarChip"
        when: windowShown

        function cleanup() {
            if (fixture.live.api.signedIn) {
                fixture.signOut()
                tryVerify(() => !fixture.live.api.signedIn, 5000)
            }
        }

        // Colour of the avatar circle left of its letter, in the sidebar's own picture.
        function avatarColour(sidebar) {
            const circle = findChild(sidebar, "avatarLetter").parent
            const p = circle.mapToItem(sidebar, 6, circle.height / 2)
            waitForRendering(sidebar)
            return grabImage(sidebar).pixel(Math.round(p.x), Math.round(p.y))
        }

        function test_avatarTurnsGoldOnSignIn() {
            fixture.resetService()
            const sidebar = createTemporaryObject(sidebarComponent, top)
            verify(!fixture.live.api.signedIn)
            const before = avatarColour(sidebar)
            verify(before.r < 0.3, "a faint accent wash while signed out")
            fixture.signInDemo()
            tryVerify(() => fixture.live.api.signedIn, 10000)
            const after = avatarColour(sidebar)
            // The accent gradient: bright, warm.
            verify(after.r > 0.8 && after.g > 0.5 && after.b < 0.6, "avatar " + after)
        }
    }
}
