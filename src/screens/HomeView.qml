import Brinvale
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls as C

// The Home page: hero carousel, film of the day and the rows. HomeModel holds every rule;
// this file lays out, binds and animates.
// No fill of its own: the navigation stack under it is filled with the same colour, and a
// second full-page fill under the hero costs the software renderer every frame.
Item {
    id: page
    required property TessaronApp app
    readonly property HomeModel home: homeModel
    readonly property alias scroller: scroller
    property bool ready: false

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

    // Whether a band of the scroller's content, from `top` and `extent` high, shows.
    function inView(top, extent) {
        return top < scroller.contentY + scroller.height && top + extent > scroller.contentY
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

        FocusFollower { flickable: scroller }

        NumberAnimation {
            id: scrollTop
            target: scroller
            property: "contentY"
            duration: 350
            easing.type: Easing.BezierSpline
            easing.bezierCurve: Ui.easeOut
        }

        Item { objectName: "top"; width: 1; height: 0 }

        HomeHero {
            id: heroSlot
            home: homeModel
            width: scroller.width
        }

        // ---- hero skeleton, while the first read runs ----
        Item {
            id: heroSkeleton
            objectName: "heroSkeleton"
            visible: homeModel.showHeroSkeleton
            width: scroller.width
            height: homeModel.heroHeight

            // Made only while it shows: a read answered from the disk cache never shows it.
            Repeater {
                model: homeModel.showHeroSkeleton ? 1 : 0
                delegate: Item {
                    objectName: "heroSkeletonBlocks"
                    width: heroSkeleton.width
                    height: heroSkeleton.height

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
            }
        }

        // ---- rows block ----
        Column {
            id: rowsBlock
            objectName: "rowsBlock"
            x: 44
            y: (homeModel.hasHero ? heroSlot.height : (homeModel.showHeroSkeleton ? heroSkeleton.height : 0))
               + homeModel.rowsTopInset
            width: scroller.width - 88
            spacing: 0

            FilmOfTheDayCard {
                home: homeModel
                width: rowsBlock.width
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
                    // Not drawn while out of view: the renderer draws every node, seen or not, and
                    // each row's clip keeps its nodes from batching with the rest of the page.
                    // Opacity keeps the row's place in the column, which `visible` would not.
                    opacity: page.inView(rowsBlock.y + y, height) ? 1 : 0
                    // Pictures are read for rows within a view's height of the view, so a row
                    // scrolled to has them, and the rows further down wait for their turn. Until
                    // the column places them, all rows sit at 0: only the first may be there.
                    needed: (index === 0 || y > 0)
                            && page.inView(rowsBlock.y + y - scroller.height, height + 2 * scroller.height)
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
                // Made only while they show, as the hero's.
                Repeater {
                    model: homeModel.showRowSkeletons ? 3 : 0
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
