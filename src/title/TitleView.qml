pragma ComponentBehavior: Bound
import Brinvale
import QtQuick
import QtQuick.Controls as C

// One title's page: the preview while it loads, then the hero with its muted trailer, the
// actions and the sections. All state and rules are TitleModel's.
Rectangle {
    id: page
    objectName: "titlePage"
    required property TessaronApp app
    required property var titleId

    readonly property TitleModel model: TitleModel {
        api: page.app.api
        appModel: page.app.model
        titleId: page.titleId
        reduceMotion: Ui.reduceMotion
    }
    readonly property Item sheet: sheetLoader.item
    readonly property Item inlineTrailer: inlineLoader.item
    readonly property alias scroller: scroller

    color: Theme.background

    // The page task runs while the page is on screen and again each time it comes back.
    onVisibleChanged: model.setOnScreen(visible)
    Component.onCompleted: {
        model.updateHeaderHeight(height)
        model.setOnScreen(visible)
    }
    onHeightChanged: model.updateHeaderHeight(height)

    Shortcut {
        sequence: "Return"
        enabled: page.visible && page.model.hasItem && !page.model.showTrailer
        onActivated: page.model.play()
    }

    Flickable {
        id: scroller
        objectName: "titleScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.height
        boundsBehavior: Flickable.StopAtBounds
        C.ScrollBar.vertical: C.ScrollBar { policy: C.ScrollBar.AsNeeded }
        FocusFollower { flickable: scroller }

        Column {
            id: content
            width: scroller.width

            // ---- loading placeholder -------------------------------------------------
            Item {
                id: placeholder
                objectName: "placeholderHero"
                visible: !page.model.hasItem && !page.model.hasError
                width: parent.width
                // From the model, not from visible: a page hidden under another keeps its height.
                height: !page.model.hasItem && !page.model.hasError ? page.model.headerHeight : 0
                clip: true
                readonly property bool hasPreview: page.model.hasPreview
                readonly property var preview: page.model.preview

                ArtView {
                    objectName: "placeholderBackdrop"
                    anchors.fill: parent
                    visible: placeholder.hasPreview
                    url: placeholder.preview.backdrop !== "" ? placeholder.preview.backdrop : placeholder.preview.poster
                    fallback: placeholder.preview.poster !== "" ? placeholder.preview.poster : placeholder.preview.backdrop
                    title: placeholder.preview.name
                }
                RoundedGradient {
                    anchors.fill: parent
                    visible: !placeholder.hasPreview
                    colors: Theme.skeletonFill
                }
                SideFade { stops: [0.88, 0.6, 0.15]; positions: [0.32, 0.6] }
                BottomFade {}

                Row {
                    anchors { left: parent.left; leftMargin: 56; right: parent.right; rightMargin: 56; bottom: parent.bottom; bottomMargin: 40 }
                    spacing: 40

                    Item {
                        width: 250
                        height: 375
                        anchors.bottom: parent.bottom
                        ArtView {
                            objectName: "placeholderPoster"
                            anchors.fill: parent
                            visible: placeholder.hasPreview
                            radius: 16
                            url: placeholder.preview.poster !== "" ? placeholder.preview.poster : placeholder.preview.backdrop
                            fallback: placeholder.preview.backdrop
                            title: placeholder.preview.name
                        }
                        Skeleton {
                            anchors.fill: parent
                            visible: !placeholder.hasPreview
                            radius: 16
                        }
                    }
                    Column {
                        anchors.bottom: parent.bottom
                        spacing: 14
                        width: Math.min(820, parent.width - 290)

                        Text {
                            textFormat: Text.PlainText
                            objectName: "placeholderName"
                            visible: placeholder.hasPreview
                            width: parent.width
                            text: placeholder.preview.name.toUpperCase()
                            color: Theme.text
                            font: Fonts.displayFont(68)
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                        Skeleton { visible: !placeholder.hasPreview; width: 420; height: 60; radius: 8 }
                        Skeleton { width: 260; height: 14; radius: 6 }
                        Skeleton { width: 560; height: 14; radius: 6 }
                        Skeleton { width: 520; height: 14; radius: 6 }
                        Item {
                            width: 420
                            height: 56
                            Skeleton { y: 10; width: 420; height: 46; radius: 12 }
                        }
                    }
                }

                TopBar { showSound: false }
            }

            // ---- loaded title --------------------------------------------------------
            Item {
                id: hero
                objectName: "hero"
                visible: page.model.hasItem
                width: parent.width
                height: page.model.hasItem ? page.model.headerHeight : 0
                clip: true
                readonly property var item: page.model.item

                ArtView {
                    objectName: "backdrop"
                    anchors.fill: parent
                    url: hero.item.backdrop !== "" ? hero.item.backdrop : hero.item.poster
                    fallback: hero.item.poster !== "" ? hero.item.poster : hero.item.backdrop
                    title: hero.item.name
                }

                // The muted trailer, made only once it may start; it fades in once the page
                // says it plays, and never takes the pointer.
                Loader {
                    id: inlineLoader
                    objectName: "inlineTrailer"
                    anchors.fill: parent
                    readonly property bool wanted: page.model.trailerStarted && page.model.trailerKey !== ""
                    enabled: false
                    opacity: page.model.trailer.playing ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 1100; easing.type: Easing.InOutQuad } }
                    onWantedChanged: if (wanted) load()
                    Component.onCompleted: if (wanted) load()
                    function load() {
                        if (!item)
                            setSource("TrailerWeb.qml", { key: page.model.trailerKey, background: true,
                                      controller: page.model.trailer, host: page.model.serviceHost })
                    }
                }

                SideFade { stops: [0.92, 0.65, 0.15]; positions: [0.34, 0.62] }
                BottomFade {}

                Row {
                    anchors { left: parent.left; leftMargin: 56; right: parent.right; rightMargin: 56; bottom: parent.bottom; bottomMargin: 40 }
                    spacing: 40

                    Item {
                        width: 250
                        height: 375
                        anchors.bottom: parent.bottom
                        GlowBox {
                            anchors.fill: parent
                            anchors.topMargin: 18
                            anchors.bottomMargin: -18
                            glowRadius: 30
                            cornerRadius: 16 + glowRadius
                            color: Qt.rgba(0, 0, 0, 0.7)
                        }
                        ArtView {
                            objectName: "poster"
                            anchors.fill: parent
                            radius: 16
                            url: hero.item.poster !== "" ? hero.item.poster : hero.item.backdrop
                            fallback: hero.item.backdrop
                            title: hero.item.name
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: 16
                            color: "transparent"
                            border.width: 1
                            border.color: Theme.border
                        }
                    }

                    Column {
                        id: info
                        anchors.bottom: parent.bottom
                        width: Math.min(820, parent.width - 290)

                        Text {
                            textFormat: Text.PlainText
                            objectName: "kicker"
                            text: page.model.kicker
                            color: Theme.accent
                            font.pixelSize: 12
                            font.bold: true
                            font.letterSpacing: 1.6
                        }
                        Item { width: 1; height: 6 }
                        FitTitle {
                            objectName: "titleName"
                            width: parent.width
                            text: hero.item.name.toUpperCase()
                            fullSize: 68
                        }
                        Item { width: 1; height: 10 }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "metaLine"
                            width: parent.width
                            text: page.model.metaText
                            color: Theme.textSecondary
                            font: Fonts.system(15)
                            elide: Text.ElideRight
                        }
                        Item { width: 1; height: 12 }
                        Row {
                            objectName: "genreChips"
                            spacing: 8
                            Repeater {
                                model: hero.item.genreList
                                delegate: Rectangle {
                                    required property string modelData
                                    width: genre.implicitWidth + 28
                                    height: genre.implicitHeight + 12
                                    radius: height / 2
                                    color: Theme.panel
                                    border.width: 1
                                    border.color: Theme.border
                                    Accessible.name: modelData
                                    Text {
                                        textFormat: Text.PlainText
                                        id: genre
                                        anchors.centerIn: parent
                                        text: parent.modelData
                                        color: Theme.textSecondary
                                        font: Fonts.system(13, Font.DemiBold)
                                    }
                                }
                            }
                        }
                        Item { width: 1; height: 10; visible: highlightsText.visible }
                        Text {
                            textFormat: Text.PlainText
                            id: highlightsText
                            objectName: "highlights"
                            visible: text !== ""
                            text: page.model.highlights
                            color: Theme.green
                            font: Fonts.system(14, Font.Bold)
                        }
                        Item { width: 1; height: 12 }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "description"
                            width: parent.width
                            text: page.model.descriptionText
                            color: Theme.textSecondary
                            font: Fonts.system(16)
                            wrapMode: Text.Wrap
                            maximumLineCount: 4
                            elide: Text.ElideRight
                        }
                        Item { width: 1; height: 10; visible: credits.visible }
                        Column {
                            id: credits
                            objectName: "credits"
                            visible: page.model.credits.length > 0
                            spacing: 3
                            Repeater {
                                model: page.model.creditParts
                                delegate: Row {
                                    required property var modelData
                                    Accessible.name: modelData.label + ":" + modelData.rest
                                    Text {
                                        textFormat: Text.PlainText
                                        text: parent.modelData.label + ":"
                                        color: Theme.textSecondary
                                        font: Fonts.system(14, Font.Bold)
                                    }
                                    Text {
                                        textFormat: Text.PlainText
                                        text: parent.modelData.rest
                                        color: Theme.textMuted
                                        font: Fonts.system(14)
                                    }
                                }
                            }
                        }
                        Item { width: 1; height: 22 }
                        Row {
                            objectName: "buttons"
                            spacing: 12
                            PrimaryButton {
                                objectName: "playButton"
                                text: page.model.playLabel
                                iconName: "play"
                                Accessible.name: text
                                onClicked: page.model.play()
                            }
                            GhostButton {
                                objectName: "saveButton"
                                text: hero.item.saved ? "In My List" : "My List"
                                iconName: hero.item.saved ? "check" : "plus"
                                active: hero.item.saved
                                Accessible.name: text
                                onClicked: page.model.toggleSaved()
                            }
                            GhostButton {
                                objectName: "likeButton"
                                text: hero.item.liked ? "Liked" : "Like"
                                iconName: "thumbs-up"
                                iconFilled: hero.item.liked
                                active: hero.item.liked
                                Accessible.name: text
                                onClicked: page.model.toggleLiked()
                            }
                            GhostButton {
                                objectName: "trailerButton"
                                visible: page.model.trailerKey !== ""
                                text: "Trailer"
                                iconName: "film"
                                active: false
                                Accessible.name: text
                                onClicked: page.model.openTrailer()
                            }
                            GhostButton {
                                objectName: "copyLinkButton"
                                text: "Copy link"
                                iconName: "link"
                                active: false
                                Accessible.name: text
                                onClicked: page.model.copyLink()
                            }
                        }
                    }
                }

                TopBar { showSound: page.model.trailer.playing }
            }

            // ---- sections ------------------------------------------------------------
            Column {
                id: sections
                objectName: "sections"
                visible: page.model.hasItem
                x: 56
                width: parent.width - 112
                topPadding: 16
                bottomPadding: 50

                Column {
                    id: seasonsSection
                    objectName: "seasonsSection"
                    visible: page.model.isSeries
                    width: parent.width
                    spacing: 12
                    bottomPadding: 34

                    SectionHeading { text: "Seasons & episodes" }
                    // Only the chips in view are made, however many seasons the title has.
                    ListView {
                        objectName: "seasonChips"
                        visible: page.model.seasonCount >= 2
                        width: parent.width
                        height: 38
                        orientation: ListView.Horizontal
                        interactive: false
                        spacing: 8
                        model: page.model.seasonChips
                        delegate: ChipButton {
                            required property var number
                            objectName: "seasonChip"
                            text: "Season " + number
                            on: number === page.model.season
                            Accessible.name: text
                            onClicked: page.model.selectSeason(number)
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "seasonsEmpty"
                        visible: page.model.seasonCount === 0
                        text: "Episodes have not been published yet."
                        color: Theme.textMuted
                        font: Fonts.system(14)
                    }
                    Item {
                        visible: page.model.seasonCount > 0 && page.model.episodesLoading
                        width: 60
                        height: 60
                        LoadingRing { anchors.centerIn: parent; size: 40; glyph: true }
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "episodesEmpty"
                        visible: page.model.seasonCount > 0 && !page.model.episodesLoading && page.model.episodes.count === 0
                        text: "No published episodes in this season."
                        color: Theme.textMuted
                        font: Fonts.system(14)
                    }
                    // As tall as the whole list, but only the rows near the page's viewport are made,
                    // each at its exact place: a row is one of two heights (with or without a progress
                    // bar), so the list's height and the rows' places are known before any row is.
                    Item {
                        id: episodeList
                        objectName: "episodeList"
                        readonly property bool shown: page.model.seasonCount > 0 && !page.model.episodesLoading && page.model.episodes.count > 0
                        visible: shown
                        width: Math.min(980, parent.width)
                        height: shown ? episodeWindow.totalHeight : 0
                        readonly property real offset: sections.y + seasonsSection.y + y
                        EpisodeWindowModel {
                            id: episodeWindow
                            source: page.model.episodes
                            plainHeight: episodeList.rowHeight(false)
                            barHeight: episodeList.rowHeight(true)
                            spacing: 10
                            viewTop: scroller.contentY - episodeList.offset
                            viewHeight: scroller.height
                        }
                        // As EpisodeRow lays itself out: 12 above and below, the 46-high badge beside the
                        // title, 3, the subtitle and, with a bar, 3 and the bar's 7.
                        function rowHeight(bar) {
                            const text = titleProbe.implicitHeight + 3 + subtitleProbe.implicitHeight + (bar ? 3 + 7 : 0)
                            return 24 + Math.max(46, text)
                        }
                        // One line in each of the row's two text styles.
                        Text { id: titleProbe; visible: false; textFormat: Text.PlainText; text: "Ag"; font: Fonts.system(16, Font.DemiBold) }
                        Text { id: subtitleProbe; visible: false; textFormat: Text.PlainText; text: "Ag"; font: Fonts.system(13) }
                        Item {
                            objectName: "episodeView"
                            anchors.fill: parent
                            Repeater {
                                model: episodeWindow
                                delegate: EpisodeRow {
                                    required property var episodeId
                                    required property int index
                                    objectName: "episodeRow"
                                    y: episodeWindow.rowTop(episodeWindow.first + index)
                                    width: episodeList.width
                                    height: showBar ? episodeWindow.barHeight : episodeWindow.plainHeight
                                    onPlay: page.model.playEpisodeId(episodeId)
                                }
                            }
                        }
                    }
                }

                Column {
                    id: castSection
                    objectName: "castSection"
                    visible: page.model.people.count > 0
                    width: parent.width
                    spacing: 14
                    bottomPadding: 34

                    SectionHeading { text: "Cast & crew" }
                    ListView {
                        objectName: "castList"
                        width: parent.width
                        height: 200
                        orientation: ListView.Horizontal
                        spacing: 16
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        model: page.model.people
                        delegate: PersonCard {}
                    }
                }

                RowView {
                    objectName: "similarRow"
                    visible: page.model.similar.count > 0
                    width: parent.width
                    header: "More like this"
                    items: page.model.similar
                    kind: CardKind.Poster
                    appModel: page.app.model
                }

                Column {
                    id: reviewsSection
                    objectName: "reviewsSection"
                    width: parent.width
                    spacing: 12

                    SectionHeading { text: "Audience reviews" }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "noReviews"
                        visible: !page.model.hasReviews
                        text: "No reviews yet."
                        color: Theme.textMuted
                        font: Fonts.system(14)
                    }
                    Repeater {
                        model: page.model.reviews
                        delegate: ReviewCard {
                            required property var modelData
                            width: Math.min(900, reviewsSection.width)
                            name: modelData.name
                            rating: modelData.rating
                            body: modelData.body
                        }
                    }
                }
            }
        }
    }

    ErrorPanel {
        objectName: "titleError"
        anchors.fill: parent
        visible: page.model.hasError
        title: "Couldn\u2019t open this title"
        message: page.model.error
        onRetry: page.model.retry()
    }

    // The trailer sheet: its own controller and page; closing it silences that page at once.
    // Made from its file, like the trailer view, each time it opens.
    Loader {
        id: sheetLoader
        objectName: "trailerSheet"
        // A modal sheet: over the whole window, the sidebar included, so it keeps its minimum
        // size and nothing behind it takes the pointer.
        parent: page.Window.window ? page.Window.window.contentItem : page
        anchors.fill: parent
        visible: page.visible
        readonly property bool wanted: page.model.showTrailer
        onWantedChanged: {
            if (wanted) {
                setSource("TrailerSheet.qml", { key: page.model.trailerKey,
                          title: page.model.hasItem ? page.model.item.name : "",
                          host: page.model.serviceHost })
            } else {
                source = ""
            }
        }
        onLoaded: {
            item.forceActiveFocus()
            item.closed.connect(page.model.closeTrailer)
        }
    }

    component SectionHeading: Text {
        textFormat: Text.PlainText
        color: Theme.text
        font: Fonts.boldFont(26)
    }

    component SideFade: Rectangle {
        id: fade
        property var stops: [0.92, 0.65, 0.15]
        property var positions: [0.34, 0.62]
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Theme.alpha(Theme.background, fade.stops[0]) }
            GradientStop { position: fade.positions[0]; color: Theme.alpha(Theme.background, fade.stops[1]) }
            GradientStop { position: fade.positions[1]; color: Theme.alpha(Theme.background, fade.stops[2]) }
            GradientStop { position: 0.8; color: Theme.alpha(Theme.background, 0) }
        }
    }

    component BottomFade: Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.alpha(Theme.background, 0.4) }
            GradientStop { position: 0.3; color: Theme.alpha(Theme.background, 0) }
            GradientStop { position: 0.7; color: Theme.alpha(Theme.background, 0.6) }
            GradientStop { position: 1; color: Theme.background }
        }
    }

    component TopBar: Item {
        property bool showSound: false
        anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 36; rightMargin: 36; topMargin: 40 }
        height: 44
        GhostButton {
            objectName: "backButton"
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
            text: "Back"
            iconName: "chevron-left"
            active: false
            Accessible.name: "Back"
            onClicked: page.model.goBack()
        }
        GhostButton {
            objectName: "soundButton"
            visible: parent.showSound
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            iconName: page.model.trailer.muted ? "volume-x" : "volume-2"
            active: !page.model.trailer.muted
            Accessible.name: "Trailer sound"
            C.ToolTip.visible: hovered
            C.ToolTip.text: "Trailer sound"
            onClicked: page.model.toggleTrailerSound()
        }
    }
}
