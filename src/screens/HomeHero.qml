import Brinvale
pragma ComponentBehavior: Bound
import QtQuick

// The Home page's hero carousel: the shown title's artwork, zoomed slowly and cross-faded on
// each change, its texts and buttons, and the page dots.
Item {
    id: slot
    required property HomeModel home
    objectName: "heroSlot"
    visible: home.hasHero
    // Sized by the model, never by its own visibility: a page hidden under a pushed one keeps
    // its layout, and so its scroll position.
    height: home.hasHero ? home.heroHeight : 0
    clip: true
    onVisibleChanged: if (visible) slot.home.zoomOn()
    Component.onCompleted: if (visible) slot.home.zoomOn()

    // The hero's kicker, title, meta line and description. `names` prefixes the parts' object
    // names; an unseen copy stays out of the accessibility tree.
    component HeroLines: Column {
        id: lines
        property string names: "hero"
        property bool unseen: false
        property string kicker
        property string title
        property string meta
        property string description

        Text {
            textFormat: Text.PlainText
            objectName: lines.names + "Kicker"
            Accessible.ignored: lines.unseen
            text: lines.kicker
            color: Theme.accent
            font.pixelSize: 12
            font.bold: true
            font.letterSpacing: 1.6
        }
        FitTitle {
            objectName: lines.names + "Title"
            Accessible.ignored: lines.unseen
            topPadding: 6
            width: Math.min(860, lines.width)
            text: lines.title.toUpperCase()
            fullSize: 78
            lineHeight: 0.9
        }
        Text {
            textFormat: Text.PlainText
            objectName: lines.names + "Meta"
            Accessible.ignored: lines.unseen
            topPadding: 10
            width: lines.width
            text: lines.meta
            color: Theme.textSecondary
            font: Fonts.system(15, Font.Medium)
        }
        Text {
            textFormat: Text.PlainText
            objectName: lines.names + "Description"
            Accessible.ignored: lines.unseen
            topPadding: 14
            width: Math.min(620, lines.width)
            text: lines.description
            color: Theme.textSecondary
            font: Fonts.system(16)
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
    }

    // One artwork per hero; the shown one is opaque, the others fade out.
    Item {
        id: zoom
        objectName: "heroZoom"
        anchors.fill: parent
        readonly property real goal: slot.home.push ? 1.06 : 1
        Component.onCompleted: scale = goal
        onGoalChanged: {
            zoomIn.to = goal
            zoomIn.restart()
        }
        NumberAnimation { id: zoomIn; target: zoom; property: "scale"; duration: 9000; easing.type: Easing.Linear }
        // Under a pushed page the zoom stands at its end: running unseen, it would still redraw
        // the whole window every frame for up to 9 s (over a playing video too).
        Connections {
            target: slot
            function onVisibleChanged() {
                if (!slot.visible)
                    zoomIn.complete()
            }
        }

        Repeater {
            id: heroArts
            // Bumped as slides are made and removed, for the bindings that look them up.
            property int made: 0
            onItemAdded: made++
            onItemRemoved: made--
            model: slot.home.heroes
            delegate: ArtView {
                id: art
                required property int index
                required property catalogItem item
                objectName: "heroArt" + index
                anchors.fill: parent
                opacity: index === slot.home.shownIndex ? 1 : 0
                visible: opacity > 0
                // The shown title's picture is decoded before the other slides' and the rows'.
                urgent: index === slot.home.shownIndex
                // Only the shown slide, the one fading out and the next hold their picture. The
                // next is read from the disk once the shown one is in (as its texture is made),
                // seconds before its fade.
                needed: index === slot.home.shownIndex || opacity > 0
                        || (index === slot.home.aheadIndex && primer.shownIn)
                alignment: Qt.AlignTop | Qt.AlignHCenter
                title: item.name
                url: item.backdrop !== "" ? item.backdrop : item.poster
                fallback: item.poster !== "" ? item.poster : item.backdrop
                Accessible.name: item.name
                Behavior on opacity {
                    NumberAnimation {
                        duration: slot.home.fadeDuration
                        easing.type: Easing.BezierSpline
                        easing.bezierCurve: Ui.easeInOut
                    }
                }
            }
        }
    }

    // The next slide's texture, made while nothing fades (once the shown one is in), so its
    // cross-fade starts without an upload. Draws nothing.
    TexturePrimer {
        id: primer
        objectName: "heroPrimer"
        readonly property ArtView shownArt: heroArts.made > 0 ? heroArts.itemAt(slot.home.shownIndex) as ArtView : null
        readonly property ArtView aheadArt: heroArts.made > 0 && slot.home.aheadIndex >= 0
                                            ? heroArts.itemAt(slot.home.aheadIndex) as ArtView : null
        readonly property bool shownIn: shownArt !== null && shownArt.image.hasImage && !shownArt.image.fading
        loader: shownIn && aheadArt ? aheadArt.image.loader : null
    }

    // Two shades over the artwork, leading to trailing and top to bottom, blended as two
    // layers would be but drawn in one pass.
    CrossedShade {
        anchors.fill: parent
        color: Theme.background
        across: [Qt.point(0, 0.88), Qt.point(0.32, 0.6), Qt.point(0.6, 0.15), Qt.point(0.8, 0)]
        down: [Qt.point(0, 0.35), Qt.point(0.3, 0), Qt.point(0.45, 0.25), Qt.point(0.78, 0.75), Qt.point(1, 1)]
    }

    // The next hero's texts, laid out as the block below lays them out but inside an empty
    // clip, so the glyphs they need are made with its texture and not in its cross-fade's first
    // frame. Draws nothing.
    Item {
        objectName: "heroTextPrimer"
        width: 0
        height: 0
        clip: true
        visible: primer.loader !== null

        HeroLines {
            names: "ahead"
            unseen: true
            width: heroText.width
            kicker: slot.home.aheadKicker
            title: slot.home.aheadHero.name
            meta: slot.home.aheadMeta
            description: slot.home.aheadHero.description
        }
    }

    Column {
        id: heroText
        objectName: "heroText"
        anchors { left: parent.left; leftMargin: 56; bottom: parent.bottom; bottomMargin: 96 }
        width: Math.min(900, parent.width - 112)
        spacing: 0

        HeroLines {
            width: heroText.width
            kicker: slot.home.heroKicker
            title: slot.home.hero.name
            meta: slot.home.heroMeta
            description: slot.home.hero.description
        }
        Item { width: 1; height: 26 }
        Row {
            spacing: 12
            PrimaryButton {
                objectName: "heroPlay"
                text: "Play"
                iconName: "play"
                Accessible.name: "Play " + slot.home.hero.name
                onClicked: slot.home.playItem(slot.home.hero)
            }
            GhostButton {
                objectName: "heroSave"
                text: slot.home.heroSavedLabel
                iconName: slot.home.hero.saved ? "check" : "plus"
                active: slot.home.hero.saved
                Accessible.name: text
                onClicked: slot.home.requestToggleSaved(slot.home.hero)
            }
            GhostButton {
                objectName: "heroInfo"
                text: "More info"
                iconName: "info"
                active: false
                Accessible.name: "More info about " + slot.home.hero.name
                onClicked: slot.home.openItem(slot.home.hero)
            }
        }
        Item { width: 1; height: 26 }
        Row {
            objectName: "dots"
            spacing: 6
            opacity: slot.home.heroes.count >= 2 ? 1 : 0
            Repeater {
                model: slot.home.heroes
                delegate: Rectangle {
                    id: dot
                    required property int index
                    readonly property bool current: index === slot.home.index
                    objectName: "dot" + index
                    width: current ? 26 : 8
                    height: 4
                    radius: 2
                    color: current ? Theme.accent : Theme.border
                    Accessible.role: Accessible.Button
                    Accessible.name: "Featured title " + (index + 1)
                    Behavior on width { NumberAnimation { duration: slot.home.fadeDuration; easing.type: Easing.BezierSpline; easing.bezierCurve: Ui.easeInOut } }
                    Behavior on color { ColorAnimation { duration: slot.home.fadeDuration } }
                    TapHandler {
                        margin: 6
                        onTapped: slot.home.selectDot(dot.index)
                    }
                }
            }
        }
    }
}
