import Brinvale
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls as C

// The My List page: Continue watching, the watchlist grid and Watched for a signed-in user, a
// sign-in prompt otherwise. LibraryModel holds every rule; this file lays out and binds.
Rectangle {
    id: page
    required property TessaronApp app
    readonly property LibraryModel library: libraryModel
    property bool ready: false

    color: Theme.background
    Component.onCompleted: ready = true
    Component.onDestruction: libraryModel.shown = false

    LibraryModel {
        id: libraryModel
        api: page.app.api
        appModel: page.app.model
        shown: page.ready && page.visible
    }

    Flickable {
        id: scroller
        objectName: "scroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 80
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        C.ScrollBar.vertical: C.ScrollBar { policy: C.ScrollBar.AsNeeded }
        FocusFollower { flickable: scroller }

        Column {
            id: column
            x: 44
            y: 40
            width: scroller.width - 88
            spacing: 0

            Text {
                textFormat: Text.PlainText
                text: "YOUR CINEMA"
                color: Theme.accent
                font.pixelSize: 12
                font.bold: true
                font.letterSpacing: 1.6
            }
            Text {
                textFormat: Text.PlainText
                objectName: "pageTitle"
                topPadding: 4
                bottomPadding: 24
                text: "MY LIST"
                color: Theme.text
                font: Fonts.displayFont(56)
            }

            // ---- signed in ----
            Column {
                objectName: "signedInContent"
                visible: libraryModel.signedIn
                width: column.width
                spacing: 0

                RowView {
                    objectName: "continueRow"
                    // Sizes follow the model, never the item's own visibility: hidden under a
                    // pushed page, the list keeps its layout and its scroll position.
                    visible: libraryModel.cont.count > 0
                    height: libraryModel.cont.count > 0 ? implicitHeight : 0
                    width: column.width
                    header: "Continue watching"
                    items: libraryModel.cont
                    kind: CardKind.Wide
                    appModel: page.app.model
                    Accessible.name: header
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "watchlistHeading"
                    bottomPadding: 12
                    text: libraryModel.watchlistHeading
                    color: Theme.text
                    font: Fonts.boldFont(26)
                }
                Item {
                    objectName: "gridArea"
                    visible: libraryModel.showGrid
                    width: column.width
                    height: libraryModel.showGrid ? grid.height + 30 : 0

                    // As many columns of at least 186 points as fit, widened up to 216.
                    readonly property int columns: Math.max(1, Math.floor((width + 18) / (186 + 18)))
                    readonly property real cellWidth: Math.min(216, (width - 18 * (columns - 1)) / columns)

                    Grid {
                        id: grid
                        objectName: "grid"
                        columns: parent.columns
                        columnSpacing: 18
                        rowSpacing: 26
                        Repeater {
                            model: libraryModel.list
                            delegate: Item {
                                id: cell
                                required property catalogItem item
                                width: grid.parent.cellWidth
                                height: gridCard.height
                                Card {
                                    id: gridCard
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    item: cell.item
                                    kind: CardKind.Poster
                                    rank: 0
                                    appModel: page.app.model
                                    Accessible.name: cell.item.name
                                }
                            }
                        }
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "emptyText"
                    visible: !libraryModel.showGrid
                    bottomPadding: 30
                    text: "Nothing saved yet. Use “My List” on any title."
                    color: Theme.textMuted
                    font: Fonts.system(15)
                }
                RowView {
                    objectName: "watchedRow"
                    visible: libraryModel.watched.count > 0
                    height: libraryModel.watched.count > 0 ? implicitHeight : 0
                    width: column.width
                    header: "Watched"
                    items: libraryModel.watched
                    kind: CardKind.Poster
                    appModel: page.app.model
                    Accessible.name: header
                }
            }

            // ---- signed out ----
            Column {
                objectName: "signedOutContent"
                visible: !libraryModel.signedIn
                width: column.width
                spacing: 18

                Text {
                    textFormat: Text.PlainText
                    objectName: "prompt"
                    width: Math.min(560, column.width)
                    text: "Sign in to keep a list, resume where you left off and see your history."
                    color: Theme.textMuted
                    font: Fonts.system(16)
                    wrapMode: Text.WordWrap
                }
                PrimaryButton {
                    objectName: "signInButton"
                    text: "Sign in"
                    iconName: "circle-user"
                    Accessible.name: text
                    onClicked: libraryModel.signIn()
                }
            }
        }
    }

    LoadingRing {
        objectName: "loadingRing"
        anchors.centerIn: parent
        visible: libraryModel.showRing
        size: 56
        glyph: true
    }

    ErrorPanel {
        objectName: "errorPanel"
        anchors.fill: parent
        visible: libraryModel.hasError
        title: "Can’t reach Brinvale"
        message: libraryModel.error
        action: "Try again"
        onRetry: libraryModel.retry()
    }
}
