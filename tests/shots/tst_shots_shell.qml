import Brinvale
import QtQuick
import QtTest

// Pictures of the application as a person sees it, against the stand-in.
Item {
    id: top
    width: 1360
    height: 860

    Component {
        id: rootComponent
        RootView { anchors.fill: parent; app: fixture.live }
    }

    TestCase {
        name: "ShellShots"
        when: windowShown

        function shoot(item, name) {
            waitForRendering(item)
            const path = fixture.shotPath(name)
            if (path === "")
                return
            grabImage(item).save(path)
            verify(fixture.exists(path), path)
        }

        function test_spotlight() {
            const root = createTemporaryObject(rootComponent, top)
            fixture.live.model.select(Tab.Spotlight)
            shoot(root, "shell-spotlight")
            fixture.live.model.select(Tab.Home)
        }
    }
}
