import Brinvale
import QtQuick
import QtTest

// The shared small views: error panel, button looks, loading ring and skeletons.
Item {
    id: root
    width: 1000
    height: 700

    Component {
        id: errorPanel
        ErrorPanel {
            anchors.fill: parent
            title: "Can’t reach Brinvale"
            message: "The connection was lost."
        }
    }
    Component { id: primary; PrimaryButton { text: "Play"; iconName: "play" } }
    Component { id: ghost; GhostButton { text: "My List"; iconName: "plus" } }
    Component { id: chip; ChipButton { text: "Popular" } }
    Component { id: ring; LoadingRing {} }
    Component { id: skeletonCard; SkeletonCard {} }
    Component { id: gradientBox; RoundedGradient { width: 200; height: 100 } }

    function child(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = child(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    TestCase {
        name: "SharedViews"
        when: windowShown

        function cleanup() { Ui.reduceMotion = false }

        function test_errorPanelRetriesOnce() {
            const panel = createTemporaryObject(errorPanel, root)
            const spy = createTemporaryObject(signalSpy, root, { target: panel, signalName: "retry" })
            compare(child(panel, "title").text, "CAN’T REACH BRINVALE")
            compare(child(panel, "message").text, "The connection was lost.")
            const button = child(panel, "retryButton")
            compare(button.text, "Try again")
            mouseClick(button)
            compare(spy.count, 1)
        }

        function test_errorPanelHidesThePage() {
            const below = createTemporaryObject(clickTarget, root)
            const panel = createTemporaryObject(errorPanel, root)
            compare(panel.color, Theme.background)
            compare(panel.width, root.width)
            mouseClick(root, 20, 20)
            compare(below.clicks, 0)
        }

        function test_primaryButtonSheenFollowsReduceMotion() {
            const b = createTemporaryObject(primary, root)
            compare(b.height, 44)
            const sheen = child(b, "sheen")
            verify(b.sheenRunning)
            compare(sheen.opacity, 1)
            Ui.reduceMotion = true
            verify(!b.sheenRunning)
            compare(sheen.opacity, 0)
            // Gloss, outline and press scale stay.
            compare(child(b, "outline").border.color, Theme.alpha(Theme.accentGlow, 0.55))
            mousePress(b)
            tryCompare(b, "scale", 0.97)
            mouseRelease(b)
            tryCompare(b, "scale", 1)
        }

        function test_ghostActiveLook() {
            const b = createTemporaryObject(ghost, root, { active: true })
            compare(b.contentItem.color, Theme.accent)
            compare(child(b, "face").border.color, Theme.white(0.16))
            compare(child(b, "glow").visible, false)
            mouseMove(b)
            tryVerify(() => b.hovered)
            compare(child(b, "face").border.color, Theme.alpha(Theme.accentGlow, 0.65))
            compare(child(b, "glow").visible, true)
        }

        function test_chipLooks() {
            const c = createTemporaryObject(chip, root, { on: true })
            compare(c.height, 38)
            compare(child(c, "face").border.color, Qt.rgba(0, 0, 0, 0))
            compare(child(c, "glow").visible, true)
            compare(c.contentItem.color, Theme.onAccent)
            c.on = false
            compare(child(c, "face").border.color, Theme.border)
            compare(child(c, "face").color, Theme.panel)
            compare(child(c, "glow").visible, false)
        }

        function test_ringLineAndGlyph() {
            const r = createTemporaryObject(ring, root, { size: 36 })
            compare(r.lineWidth, 2)
            compare(child(r, "arc").trim, 0.72)
            compare(child(r, "glyph").visible, false)
            r.glyph = true
            compare(child(r, "glyph").visible, true)
            compare(r.Accessible.name, "Loading")
        }

        // Square boxes of two colours, drawn as geometry, and boxes whose gradient clamps or
        // has more colours, painted: the same fill either way, sampled at pixel centres.
        function test_gradientBoxFill_data() {
            return [
                { tag: "diagonal", colors: ["#1a1c21", "#121317"], start: Qt.point(0, 0), end: Qt.point(1, 1) },
                { tag: "vertical bright", colors: ["#ff0000", "#0000ff"], start: Qt.point(0, 0), end: Qt.point(0, 1) },
                { tag: "reversed", colors: ["#20c040", "#000000"], start: Qt.point(1, 1), end: Qt.point(0, 0) },
                { tag: "clamps inside", colors: ["#ff0000", "#0000ff"], start: Qt.point(0.25, 0), end: Qt.point(0.75, 0) },
                { tag: "three colours", colors: ["#ff0000", "#00ff00", "#0000ff"], start: Qt.point(0, 0), end: Qt.point(1, 0) },
            ]
        }

        function test_gradientBoxFill(data) {
            const box = createTemporaryObject(gradientBox, root,
                                              { colors: data.colors, start: data.start, end: data.end })
            verify(box)
            waitForRendering(box)
            const img = grabImage(box)
            const dx = data.end.x - data.start.x, dy = data.end.y - data.start.y
            const n = data.colors.length
            const points = [[0, 0], [199, 0], [0, 99], [199, 99], [100, 50], [37, 81], [160, 12]]
            for (const [x, y] of points) {
                const u = (x + 0.5) / 200, v = (y + 0.5) / 100
                let t = ((u - data.start.x) * dx + (v - data.start.y) * dy) / (dx * dx + dy * dy)
                t = Math.max(0, Math.min(1, t)) * (n - 1)
                const i = Math.min(n - 2, Math.floor(t))
                const a = Qt.color(data.colors[i]), b = Qt.color(data.colors[i + 1])
                const f = t - i
                const got = img.pixel(x, y)
                const want = [a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f]
                const have = [got.r, got.g, got.b]
                for (let c = 0; c < 3; ++c)
                    verify(Math.abs(have[c] - want[c]) * 255 <= 3,
                           `pixel ${x},${y} channel ${c}: ${have[c] * 255} vs ${want[c] * 255}`)
            }
        }

        function test_skeletonCardBlocks() {
            const c = createTemporaryObject(skeletonCard, root, { width: 180, artHeight: 270 })
            compare(child(c, "art").width, 180)
            compare(child(c, "art").height, 270)
            compare(child(c, "title").width, 135)
            compare(child(c, "subtitle").width, 72)
        }
    }

    Component { id: signalSpy; SignalSpy {} }
    Component {
        id: clickTarget
        MouseArea {
            property int clicks: 0
            anchors.fill: parent
            onClicked: clicks++
        }
    }
}
