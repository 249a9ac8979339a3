import Brinvale
import QtQuick

// The clickable title card of rows and grids, in one of three shapes (CardKind): artwork with
// badges or a progress overlay, a two-line caption, and for ranked rows a large numeral.
// A click stores the item as the title page's preview and opens it (AppModel.openTitle).
Item {
    id: card
    property catalogItem item
    property int kind: CardKind.Poster
    property int rank: 0
    property AppModel appModel: null
    // False while the card will not show for a while: its artwork holds no picture.
    property bool needed: true
    // Emitted on every click, after the application model has been told.
    signal opened()

    readonly property bool hover: hoverHandler.hovered
    readonly property size artSize: Ui.artSize(kind)
    readonly property bool wide: kind === CardKind.Wide
    readonly property bool ranked: kind === CardKind.Rank
    // Where the artwork starts: rank cards keep 84 points for the numeral, less the overlap.
    readonly property real artX: ranked ? 68 : 0

    width: Ui.cardWidth(kind)
    implicitHeight: column.implicitHeight
    height: implicitHeight

    function open() {
        if (appModel)
            appModel.openTitle(item)
        opened()
    }

    HoverHandler { id: hoverHandler }
    TapHandler { onTapped: card.open() }

    activeFocusOnTab: true
    Keys.onReturnPressed: card.open()
    Keys.onEnterPressed: card.open()
    Keys.onSpacePressed: card.open()
    Accessible.role: Accessible.Button
    Accessible.name: card.ranked ? String(card.rank) + ". " + card.item.name : card.item.name
    Accessible.description: card.wide ? Ui.infoLine(card.item.episodeLabel, card.item.hasProgress,
                                                    card.item.progressLabel, card.item.metaLine)
                                      : card.item.subtitle
    Accessible.onPressAction: card.open()

    // Made for rank cards only; it lies under the artwork, as the caption does.
    Loader {
        active: card.ranked
        sourceComponent: GradientText {
            objectName: "numeral"
            text: String(card.rank)
            font: Fonts.displayFont(150)
            topColor: Theme.accentLight
            bottomColor: Theme.srgb(138, 99, 42)
            // Trailing-aligned in an 84-point box; wider numerals reach further left.
            width: Math.max(84, textWidth)
            height: implicitHeight
            x: 84 - width
            y: card.artSize.height - height + 22
        }
    }

    Column {
        id: column
        width: card.width
        spacing: 0

        Item {
            id: artBox
            objectName: "artBox"
            x: card.artX
            width: card.artSize.width
            height: card.artSize.height
            scale: card.hover ? 1.04 : 1
            Behavior on scale { NumberAnimation { duration: 160; easing.type: Easing.BezierSpline; easing.bezierCurve: Ui.easeOut } }

            // The hover shadow, made on the first hover and dropped once it has faded out.
            Loader {
                id: lift
                property bool shown: false
                anchors.fill: parent
                anchors.topMargin: 10
                anchors.bottomMargin: -10
                active: card.hover || shown
                sourceComponent: GlowBox {
                    glowRadius: 18
                    cornerRadius: 14 + glowRadius
                    color: Qt.rgba(0, 0, 0, 0.6)
                    // Made at 0, so the first hover fades it in too.
                    opacity: 0
                    visible: opacity > 0
                    onOpacityChanged: lift.shown = opacity > 0
                    Component.onCompleted: opacity = Qt.binding(() => card.hover ? 1 : 0)
                    Behavior on opacity { NumberAnimation { duration: 160; easing.type: Easing.BezierSpline; easing.bezierCurve: Ui.easeOut } }
                }
            }

            ArtView {
                id: art
                objectName: "art"
                anchors.fill: parent
                radius: 14
                needed: card.needed
                title: card.item.name
                alignment: Qt.AlignTop | Qt.AlignHCenter
                url: Ui.artUrl(card.item, card.kind)
                fallback: Ui.artFallback(card.item, card.kind)
            }

            // Wide: the caption and progress drawn over a darkened lower half (made for wide
            // cards only).
            Loader {
                objectName: "wideOverlay"
                anchors.fill: parent
                active: card.wide
                visible: card.wide
                sourceComponent: Item {
                    Rectangle {
                        y: parent.height / 2
                        width: parent.width
                        height: parent.height / 2
                        radius: 14
                        gradient: Gradient {
                            GradientStop { position: 0; color: Theme.alpha(Theme.background, 0) }
                            GradientStop { position: 1; color: Theme.alpha(Theme.background, 0.95) }
                        }
                    }

                    Column {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: 14
                        spacing: 3

                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            text: card.item.name
                            color: Theme.text
                            font: Fonts.system(16, Font.Bold)
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "infoLine"
                            width: parent.width
                            text: Ui.infoLine(card.item.episodeLabel, card.item.hasProgress,
                                              card.item.progressLabel, card.item.metaLine)
                            color: Theme.textSecondary
                            font: Fonts.system(12)
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Item {
                            objectName: "progress"
                            visible: card.item.hasProgress && card.item.duration > 0
                            width: parent.width
                            height: 4 + 6 - parent.spacing

                            Rectangle {
                                anchors.bottom: parent.bottom
                                width: parent.width
                                height: 4
                                radius: 2
                                color: Qt.rgba(1, 1, 1, 0.25)
                                Rectangle {
                                    objectName: "progressFill"
                                    height: 4
                                    radius: 2
                                    width: Ui.progressFill(parent.width, card.item.position, card.item.duration)
                                    color: Theme.accent
                                }
                            }
                        }
                    }
                }
            }

            // Poster and rank: "NEW" at the top left, the rating at the top right.
            Item {
                objectName: "badges"
                anchors.fill: parent
                anchors.margins: 10
                visible: !card.wide

                Rectangle {
                    objectName: "newBadge"
                    visible: card.item.isNew
                    width: newText.implicitWidth + 14
                    height: newText.implicitHeight + 6
                    radius: 6
                    color: Theme.accent
                    Text {
                        textFormat: Text.PlainText
                        id: newText
                        objectName: "newText"
                        anchors.centerIn: parent
                        text: "NEW"
                        color: Theme.onAccent
                        font: Fonts.system(10, Font.ExtraBold)
                    }
                }
                Rectangle {
                    objectName: "ratingChip"
                    visible: card.item.hasRating
                    anchors.right: parent.right
                    width: ratingText.implicitWidth + 14
                    height: ratingText.implicitHeight + 6
                    radius: 7
                    color: Theme.alpha(Theme.background, 0.8)
                    Text {
                        textFormat: Text.PlainText
                        id: ratingText
                        objectName: "ratingText"
                        anchors.centerIn: parent
                        text: Ui.ratingText(card.item.rating)
                        color: Theme.accent
                        font: Fonts.system(11, Font.Bold)
                    }
                }
            }

            Loader {
                objectName: "focusRing"
                anchors.fill: parent
                active: card.activeFocus
                visible: active
                sourceComponent: FocusRing { shown: true; shapeRadius: 14 }
            }

            // The outline is centred on the frame's edge.
            Rectangle {
                objectName: "outline"
                anchors.fill: parent
                anchors.margins: -border.width / 2
                radius: 14 + border.width / 2
                color: "transparent"
                border.width: card.hover ? 2 : 1
                border.color: card.hover ? Theme.accent : Theme.hairline
                Behavior on border.color { ColorAnimation { duration: 160; easing.type: Easing.BezierSpline; easing.bezierCurve: Ui.easeOut } }
                Behavior on border.width { NumberAnimation { duration: 160; easing.type: Easing.BezierSpline; easing.bezierCurve: Ui.easeOut } }
            }
        }

        // Poster and rank: name and subtitle under the artwork.
        Column {
            objectName: "caption"
            visible: !card.wide
            x: card.artX
            width: card.width - card.artX
            spacing: 0

            Text {
                textFormat: Text.PlainText
                objectName: "name"
                topPadding: 10
                width: parent.width
                // An empty name still takes its line.
                text: card.item.name !== "" ? card.item.name : " "
                color: Theme.text
                font: Fonts.system(14, Font.DemiBold)
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                textFormat: Text.PlainText
                objectName: "subtitle"
                topPadding: 2
                width: parent.width
                text: card.item.subtitle !== "" ? card.item.subtitle : " "
                color: Theme.textMuted
                font: Fonts.system(12)
                wrapMode: Text.Wrap
            }
        }
    }
}
