import Brinvale
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls as C
import Qt5Compat.GraphicalEffects as GE

// The Home page: hero carousel, film of the day and the rows. HomeModel holds every rule;
// this file lays out, binds and animates.
Rectangle {
    id: page
    required property TessaronApp app
    readonly property HomeModel home: homeModel
    readonly property alias scroller: scroller
    property bool ready: false

    color: Theme.background
    Component.onCompleted: {
        homeModel.measureHeight(height)
        ready = true
    }

    HomeModel {
        id: homeModel
        api: page.app.api
        appModel: page.app.model
        shown: page.ready && page.visible
        onScrollToTopRequested: {
            scrollTop.to = 0
            scrollTop.restart()
        }
    }

    // Keeps the hero's height in step with the page's.
    onHeightChanged: homeModel.measureHeight(height)
    Component.onDestruction: homeModel.shown = false

    Flickable {
        id: scroller
        objectName: "scroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: rowsBlock.y + rowsBlock.height + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        C.ScrollBar.vertical: C.ScrollBar { policy: C.ScrollBar.AsNeeded }

        NumberAnimation {
            id: scrollTop
            target: scroller
            property: "contentY"
            duration: 350
            easing.type: Easing.BezierSpline
            easing.bezierCurve: Ui.easeOut
        }

        Item { objectName: "top"; width: 1; height: 0 }

        // ---- hero slot ----
        Item {
            id: heroSlot
            objectName: "heroSlot"
            visible: homeModel.hasHero
            width: scroller.width
            height: visible ? homeModel.heroHeight : 0
            clip: true
            onVisibleChanged: if (visible) homeModel.zoomOn()
            Component.onCompleted: if (visible) homeModel.zoomOn()

            // One artwork per hero; the shown one is opaque, the others fade out.
            Item {
                id: zoom
                anchors.fill: parent
                scale: homeModel.push ? 1.06 : 1
                Behavior on scale { NumberAnimation { duration: 9000; easing.type: Easing.Linear } }

                Repeater {
                    model: homeModel.heroes
                    delegate: ArtView {
                        id: art
                        required property int index
                        required property catalogItem item
                        objectName: "heroArt" + index
                        anchors.fill: parent
                        opacity: index === homeModel.shownIndex ? 1 : 0
                        visible: opacity > 0
                        alignment: Qt.AlignTop | Qt.AlignHCenter
                        title: item.name
                        url: item.backdrop !== "" ? item.backdrop : item.poster
                        fallback: item.poster !== "" ? item.poster : item.backdrop
                        Accessible.name: item.name
                        Behavior on opacity {
                            NumberAnimation {
                                duration: homeModel.fadeDuration
                                easing.type: Easing.BezierSpline
                                easing.bezierCurve: Ui.easeInOut
                            }
                        }
                    }
                }
            }

            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.alpha(Theme.background, 0.88) }
                    GradientStop { position: 0.32; color: Theme.alpha(Theme.background, 0.6) }
                    GradientStop { position: 0.6; color: Theme.alpha(Theme.background, 0.15) }
                    GradientStop { position: 0.8; color: Theme.alpha(Theme.background, 0) }
                }
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: Theme.alpha(Theme.background, 0.35) }
                    GradientStop { position: 0.3; color: Theme.alpha(Theme.background, 0) }
                    GradientStop { position: 0.45; color: Theme.alpha(Theme.background, 0.25) }
                    GradientStop { position: 0.78; color: Theme.alpha(Theme.background, 0.75) }
                    GradientStop { position: 1; color: Theme.background }
                }
            }

            Column {
                id: heroText
                objectName: "heroText"
                anchors { left: parent.left; leftMargin: 56; bottom: parent.bottom; bottomMargin: 96 }
                width: Math.min(900, parent.width - 112)
                spacing: 0

                Text {
                    textFormat: Text.PlainText
                    objectName: "heroKicker"
                    text: homeModel.heroKicker
                    color: Theme.accent
                    font.pixelSize: 12
                    font.bold: true
                    font.letterSpacing: 1.6
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "heroTitle"
                    topPadding: 6
                    width: Math.min(860, heroText.width)
                    text: homeModel.hero.name.toUpperCase()
                    color: Theme.text
                    font: Fonts.displayFont(78)
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: Math.round(78 * 0.6)
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    lineHeight: 0.9
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "heroMeta"
                    topPadding: 10
                    width: heroText.width
                    text: homeModel.heroMeta
                    color: Theme.textSecondary
                    font: Fonts.system(15, Font.Medium)
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "heroDescription"
                    topPadding: 14
                    width: Math.min(620, heroText.width)
                    text: homeModel.hero.description
                    color: Theme.textSecondary
                    font: Fonts.system(16)
                    wrapMode: Text.WordWrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                }
                Item { width: 1; height: 26 }
                Row {
                    spacing: 12
                    PrimaryButton {
                        objectName: "heroPlay"
                        text: "Play"
                        iconName: "play"
                        Accessible.name: "Play " + homeModel.hero.name
                        onClicked: homeModel.playItem(homeModel.hero)
                    }
                    GhostButton {
                        objectName: "heroSave"
                        text: homeModel.heroSavedLabel
                        iconName: homeModel.hero.saved ? "check" : "plus"
                        active: homeModel.hero.saved
                        Accessible.name: text
                        onClicked: homeModel.requestToggleSaved(homeModel.hero)
                    }
                    GhostButton {
                        objectName: "heroInfo"
                        text: "More info"
                        iconName: "info"
                        active: false
                        Accessible.name: "More info about " + homeModel.hero.name
                        onClicked: homeModel.openItem(homeModel.hero)
                    }
                }
                Item { width: 1; height: 26 }
                Row {
                    objectName: "dots"
                    spacing: 6
                    opacity: homeModel.heroes.count >= 2 ? 1 : 0
                    Repeater {
                        model: homeModel.heroes
                        delegate: Rectangle {
                            id: dot
                            required property int index
                            readonly property bool current: index === homeModel.index
                            objectName: "dot" + index
                            width: current ? 26 : 8
                            height: 4
                            radius: 2
                            color: current ? Theme.accent : Theme.border
                            Accessible.role: Accessible.Button
                            Accessible.name: "Featured title " + (index + 1)
                            Behavior on width { NumberAnimation { duration: homeModel.fadeDuration; easing.type: Easing.BezierSpline; easing.bezierCurve: Ui.easeInOut } }
                            Behavior on color { ColorAnimation { duration: homeModel.fadeDuration } }
                            TapHandler {
                                margin: 6
                                onTapped: homeModel.selectDot(dot.index)
                            }
                        }
                    }
                }
            }
        }

        // ---- hero skeleton, while the first read runs ----
        Item {
            id: heroSkeleton
            objectName: "heroSkeleton"
            visible: homeModel.showHeroSkeleton
            width: scroller.width
            height: homeModel.heroHeight

            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.skeletonFillStart }
                    GradientStop { position: 1; color: Theme.skeletonFillEnd }
                }
            }
            Column {
                anchors { left: parent.left; leftMargin: 56; bottom: parent.bottom; bottomMargin: 96 }
                spacing: 14
                Skeleton { width: 160; height: 12; radius: 6 }
                Skeleton { width: 520; height: 64; radius: 10 }
                Skeleton { width: 300; height: 14; radius: 6 }
                Skeleton { width: 600; height: 14; radius: 6 }
                Item {
                    width: 360
                    height: 46 + 12
                    Skeleton { y: 12; width: 360; height: 46; radius: 12 }
                }
            }
            Rectangle {
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: parent.height / 2
                gradient: Gradient {
                    GradientStop { position: 0; color: Theme.alpha(Theme.background, 0) }
                    GradientStop { position: 1; color: Theme.background }
                }
            }
        }

        // ---- rows block ----
        Column {
            id: rowsBlock
            objectName: "rowsBlock"
            x: 44
            y: (homeModel.hasHero ? heroSlot.height : (heroSkeleton.visible ? heroSkeleton.height : 0))
               + homeModel.rowsTopInset
            width: scroller.width - 88
            spacing: 0

            Item {
                id: card
                objectName: "fotdCard"
                readonly property catalogItem item: homeModel.fotd
                visible: homeModel.hasFotd
                width: rowsBlock.width
                // 40 points below the card.
                height: visible ? 300 + 40 : 0

                // Artwork and shade, cut to the card's rounded shape.
                Item {
                    id: fotdFace
                    width: parent.width
                    height: 300
                    layer.enabled: card.visible
                    layer.effect: GE.OpacityMask {
                        maskSource: Rectangle { width: fotdFace.width; height: fotdFace.height; radius: 20 }
                    }

                    ArtView {
                        width: parent.width; height: 300
                        radius: 20
                        alignment: Qt.AlignTop | Qt.AlignHCenter
                        title: card.item.name
                        url: card.item.backdrop !== "" ? card.item.backdrop : card.item.poster
                        fallback: card.item.poster !== "" ? card.item.poster : card.item.backdrop
                    }
                    Rectangle {
                        width: parent.width; height: 300
                        radius: 20
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: Theme.alpha(Theme.background, 0.96) }
                            GradientStop { position: 0.45; color: Theme.alpha(Theme.background, 0.7) }
                            GradientStop { position: 0.8; color: Theme.alpha(Theme.background, 0) }
                        }
                    }
                }
                Rectangle {
                    width: parent.width; height: 300
                    radius: 20
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.border
                }
                Column {
                    x: 40; width: parent.width - 80; y: (300 - height) / 2
                    spacing: 8
                    Text {
                        textFormat: Text.PlainText
                        objectName: "fotdKicker"
                        // Taken each time the card is built (every read builds it anew).
                        text: homeModel.hasFotd ? homeModel.fotdKicker() : ""
                        color: Theme.accent
                        font.pixelSize: 12
                        font.bold: true
                        font.letterSpacing: 1.6
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "fotdTitle"
                        width: parent.width
                        text: card.item.name.toUpperCase()
                        color: Theme.text
                        font: Fonts.displayFont(46)
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        lineHeight: 0.9
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: card.item.metaLine
                        color: Theme.textSecondary
                        font: Fonts.system(14)
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: Math.min(540, parent.width)
                        text: card.item.description
                        color: Theme.textSecondary
                        font: Fonts.system(15)
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Item { width: 1; height: 10 - 8 }
                    Row {
                        spacing: 10
                        PrimaryButton {
                            objectName: "fotdPlay"
                            text: "Play"
                            iconName: "play"
                            Accessible.name: "Play " + card.item.name
                            onClicked: homeModel.playItem(card.item)
                        }
                        GhostButton {
                            objectName: "fotdInfo"
                            text: "More info"
                            iconName: "info"
                            active: false
                            Accessible.name: "More info about " + card.item.name
                            onClicked: homeModel.openItem(card.item)
                        }
                    }
                }
            }

            Repeater {
                id: rowRepeater
                objectName: "rows"
                model: homeModel.rows
                delegate: RowView {
                    id: rowView
                    required property int index
                    required property string title
                    required items
                    required kind
                    required property int seeAllTab
                    required property bool hasSeeAll
                    objectName: "row" + index
                    width: rowsBlock.width
                    header: title
                    appModel: page.app.model
                    seeAll: hasSeeAll ? (() => homeModel.selectTab(rowView.seeAllTab)) : null
                    Accessible.name: title
                }
            }

            Column {
                objectName: "rowSkeletons"
                visible: homeModel.showRowSkeletons
                width: rowsBlock.width
                spacing: 34
                clip: true
                Repeater {
                    model: 3
                    delegate: Column {
                        spacing: 16
                        Skeleton { width: 220; height: 22; radius: 6 }
                        Row {
                            spacing: 16
                            Repeater {
                                model: 9
                                delegate: SkeletonCard { width: 186; artHeight: 279 }
                            }
                        }
                    }
                }
            }
        }
    }

    ErrorPanel {
        objectName: "errorPanel"
        anchors.fill: parent
        visible: homeModel.hasError
        title: "Can’t reach Brinvale"
        message: homeModel.error
        action: "Try again"
        onRetry: homeModel.retry()
    }
}
