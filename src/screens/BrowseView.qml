import Brinvale
import QtQuick
import QtQuick.Templates as T

// The Movies, TV Series and Search grids: heading with the title count, search bar (Search),
// genre and year pickers, sort chips, and the poster grid that pages in as it scrolls.
// (No "ComponentBehavior: Bound": on Qt 6.4 it leaves the grid's header, footer and delegates
// uncreatable; the delegates still take their data as required properties.)
Rectangle {
    id: page
    required property TessaronApp app
    // Which of Movies, TV Series and Search this grid serves.
    required property int tab
    readonly property BrowseModel browseModel: browse
    readonly property alias grid: grid

    color: Theme.background

    BrowseModel {
        id: browse
        api: page.app.api
        tab: page.tab
        // The last cell of the rows the grid lays out: the cards start at the content's top,
        // under the header, and the grid fills its view and cache below with every row that
        // starts within most of a row (columns / (columns + 1)) past their end.
        viewEnd: {
            const bottom = grid.contentY + grid.height + grid.cacheBuffer
            if (bottom < 0 || grid.cellHeight <= 0)
                return -1
            const rows = Math.floor(bottom / grid.cellHeight + page.columns / (page.columns + 1)) + 1
            return rows * page.columns - 1
        }
    }

    // Each showing starts the screen again; hiding ends its waits.
    onVisibleChanged: visible ? browse.show() : browse.hide()
    Component.onCompleted: if (visible) browse.show()

    // Adaptive columns: at least 186 and at most 216 wide, 18 apart.
    readonly property real innerWidth: Math.max(186, width - 88)
    readonly property int columns: Math.max(1, Math.floor((innerWidth + 18) / (186 + 18)))
    readonly property real cellWidth: Math.min(216, (innerWidth - (columns - 1) * 18) / columns)
    readonly property real cardHeight: probe.height

    // Measures a card's height (artwork and both caption lines).
    Card { id: probe; visible: false; enabled: false }

    Connections {
        target: page.app.model
        function onScrollTopTokenChanged() {
            // The kicker line, the header's first, at the top edge (the padding above it scrolls
            // out of view).
            scrollTop.from = grid.contentY
            scrollTop.to = grid.headerItem ? grid.headerItem.y : grid.originY
            scrollTop.restart()
        }
    }

    GridView {
        id: grid
        objectName: "grid"
        x: 44
        width: page.innerWidth + 18
        height: parent.height
        topMargin: 40
        bottomMargin: 40
        cellWidth: page.cellWidth + 18
        cellHeight: page.cardHeight + 26
        boundsBehavior: Flickable.StopAtBounds
        // No current card: a current item would take the keyboard focus from the search field.
        currentIndex: -1
        keyNavigationEnabled: false
        model: browse.items
        cacheBuffer: 320
        // Cards scrolled out are kept and refilled rather than made again.
        reuseItems: true
        FocusFollower { flickable: grid }

        NumberAnimation {
            id: scrollTop
            target: grid
            property: "contentY"
            duration: 350
            easing.type: Easing.BezierSpline
            easing.bezierCurve: Ui.easeOut
        }

        header: Column {
            id: header
            width: page.innerWidth
            spacing: 0

            Text {
                textFormat: Text.PlainText
                objectName: "kicker"
                text: "THE COLLECTION"
                color: Theme.accent
                font.pixelSize: 12
                font.bold: true
                font.letterSpacing: 1.6
            }

            // Heading and count, on the last text baseline.
            Item {
                width: parent.width
                height: headingText.height + 4
                Text {
                    textFormat: Text.PlainText
                    id: headingText
                    objectName: "pageHeading"
                    y: 4
                    text: browse.heading.toUpperCase()
                    color: Theme.text
                    font: Fonts.displayFont(56)
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "countText"
                    anchors.left: headingText.right
                    anchors.leftMargin: 18
                    anchors.baseline: headingText.baseline
                    visible: text !== ""
                    text: browse.countText
                    color: Theme.textSecondary
                    font: Fonts.system(20, Font.DemiBold)
                }
            }

            Item {
                visible: browse.isSearch
                width: parent.width
                height: browse.isSearch ? searchBar.height + 22 : 0
                Rectangle {
                    id: searchBar
                    objectName: "searchBar"
                    y: 22
                    width: Math.min(760, parent.width)
                    height: 56
                    radius: 14
                    color: Theme.panel
                    border.width: 1
                    border.color: browse.searchFocused ? Theme.accent : Theme.border

                    Icon {
                        id: glass
                        x: 18
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        name: "search"
                        color: Theme.textDim
                    }
                    TextInput {
                        id: field
                        objectName: "searchField"
                        anchors.left: glass.right
                        anchors.leftMargin: 12
                        anchors.right: clear.visible ? clear.left : parent.right
                        anchors.rightMargin: clear.visible ? 12 : 18
                        anchors.verticalCenter: parent.verticalCenter
                        text: browse.query
                        color: Theme.text
                        selectionColor: Theme.alpha(Theme.accent, 0.4)
                        font: Fonts.system(18)
                        clip: true
                        Accessible.name: "Search movies and TV series…"
                        onTextEdited: browse.query = text
                        onActiveFocusChanged: browse.searchFocused = activeFocus

                        Text {
                            textFormat: Text.PlainText
                            anchors.fill: parent
                            visible: field.text === ""
                            text: "Search movies and TV series…"
                            color: Theme.textDim
                            font: field.font
                            verticalAlignment: Text.AlignVCenter
                        }
                        Connections {
                            target: browse
                            function onSearchFocusedChanged() {
                                if (browse.searchFocused && !field.activeFocus)
                                    field.forceActiveFocus()
                            }
                        }
                    }
                    T.AbstractButton {
                        id: clear
                        objectName: "clearButton"
                        visible: browse.query !== ""
                        anchors.right: parent.right
                        anchors.rightMargin: 18
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        Accessible.name: "Clear search"
                        onClicked: browse.clearQuery()
                        contentItem: Icon {
                            name: "circle-x"
                            filled: true
                            color: Theme.textDim
                        }
                    }
                }
            }

            // Pickers, a divider, then the sort chips.
            Item {
                width: parent.width
                height: filterBar.height + 22
                Row {
                    id: filterBar
                    objectName: "filterBar"
                    y: 22
                    spacing: 10
                    height: 42

                    PickerButton {
                        objectName: "genrePicker"
                        anchors.verticalCenter: parent.verticalCenter
                        label: "Genre"
                        allLabel: "All genres"
                        values: browse.genres
                        columns: 2
                        value: browse.genre
                        counts: browse.genreCounts
                        onPicked: (v) => browse.genre = v
                    }
                    PickerButton {
                        objectName: "yearPicker"
                        anchors.verticalCenter: parent.verticalCenter
                        label: "Year"
                        allLabel: "Any year"
                        values: browse.years
                        columns: 4
                        value: browse.year
                        counts: browse.yearCounts
                        onPicked: (v) => browse.year = v
                    }
                    Item {
                        width: 13
                        height: 26
                        anchors.verticalCenter: parent.verticalCenter
                        Rectangle { x: 6; width: 1; height: 26; color: Theme.border }
                    }
                    Repeater {
                        model: browse.sorts
                        ChipButton {
                            required property var modelData
                            objectName: "sort_" + modelData.key
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.label
                            on: browse.sort === modelData.key
                            Accessible.name: modelData.label
                            onClicked: browse.selectSort(modelData.key)
                        }
                    }
                }
            }

            Item { width: 1; height: 24 }
        }

        delegate: Item {
            id: cell
            required property int index
            required property catalogItem item
            width: grid.cellWidth
            height: grid.cellHeight
            // A card over its neighbours while it zooms.
            z: card.hover ? 1 : 0

            Card {
                id: card
                x: (page.cellWidth - width) / 2
                item: cell.item
                kind: CardKind.Poster
                rank: 0
                appModel: page.app.model
                Accessible.name: cell.item.name
            }
        }

        footer: Column {
            width: page.innerWidth
            spacing: 0

            // First page loading: 14 placeholders in the grid's columns.
            Flow {
                objectName: "skeletons"
                visible: browse.showSkeletons
                width: parent.width + 18
                spacing: 0
                Repeater {
                    model: browse.showSkeletons ? 14 : 0
                    Item {
                        width: page.cellWidth + 18
                        height: page.cardHeight + 26
                        SkeletonCard {
                            objectName: "skeletonCard"
                            x: (page.cellWidth - width) / 2
                            width: 186
                            artHeight: 279
                        }
                    }
                }
            }

            Item {
                objectName: "bottomLoader"
                visible: browse.showBottomLoader
                width: parent.width
                height: browse.showBottomLoader ? 80 : 0
                LoadingRing {
                    anchors.centerIn: parent
                    size: 40
                    glyph: true
                }
            }

            Item {
                objectName: "emptyState"
                visible: browse.showEmpty
                width: parent.width
                height: browse.showEmpty ? emptyColumn.height + 40 : 0
                Column {
                    id: emptyColumn
                    y: 40
                    width: Math.min(520, parent.width)
                    spacing: 10
                    Icon {
                        width: 32
                        height: 32
                        name: "search"
                        color: Theme.accent
                        strokeWidth: 2.5
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "emptyTitle"
                        width: parent.width
                        text: browse.emptyTitle
                        color: Theme.text
                        font: Fonts.displayFont(30)
                        wrapMode: Text.Wrap
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "emptyMessage"
                        width: parent.width
                        text: browse.emptyMessage
                        color: Theme.textMuted
                        font: Fonts.system(14)
                        wrapMode: Text.Wrap
                    }
                    Item {
                        width: reset.width
                        height: reset.height + 10
                        PrimaryButton {
                            id: reset
                            objectName: "resetButton"
                            y: 10
                            text: "Reset filters"
                            iconName: "rotate-ccw"
                            onClicked: browse.resetFilters()
                        }
                    }
                }
            }
        }
    }

    // A slim scroll indicator at the page's trailing edge.
    Rectangle {
        visible: grid.contentHeight > grid.height
        x: page.width - 8
        y: grid.visibleArea.yPosition * page.height
        width: 5
        height: Math.max(24, grid.visibleArea.heightRatio * page.height)
        radius: 2.5
        color: Theme.white(0.25)
    }

    ErrorPanel {
        objectName: "errorPanel"
        anchors.fill: parent
        visible: browse.hasError
        title: "Can’t reach Brinvale"
        message: browse.error
        onRetry: browse.retry()
    }
}
