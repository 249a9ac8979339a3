pragma ComponentBehavior: Bound
import Brinvale
import QtQuick
import QtQuick.Templates as T

// A titled horizontal strip of cards with an optional "See all", edge fades that hint at more,
// and chevrons that page by four cards. `items` is an ItemListModel (or a list of items).
Column {
    id: row
    property string header
    property var items
    property int kind: CardKind.Poster
    // A function run by "See all"; null shows no button.
    property var seeAll: null
    property AppModel appModel: null
    // False while the row is far from view: its cards hold no pictures. A row never needed
    // yet makes no cards at all; once made, they stay, and so does where the row was paged to.
    property bool needed: true
    property bool made: false
    onNeededChanged: if (needed) made = true
    Component.onCompleted: if (needed) made = true

    readonly property alias pager: pager
    readonly property alias list: list
    readonly property bool hover: hoverHandler.hovered
    // A card's height in this row: its artwork and, but for wide cards, the caption under it.
    readonly property real cardHeight: Ui.artSize(kind).height
        + (kind === CardKind.Wide ? 0 : nameProbe.implicitHeight + subtitleProbe.implicitHeight)

    width: parent ? parent.width : 1200
    spacing: 14
    bottomPadding: 30

    HoverHandler { id: hoverHandler }

    RowPager {
        id: pager
        rowWidth: strip.width
        kind: row.kind
        count: list.count
        onPaged: {
            glide.to = pager.scrollOffset(list.width, list.leftMargin) - list.leftMargin
            glide.restart()
        }
    }

    Item {
        objectName: "headerRow"
        width: row.width
        height: Math.max(headerText.implicitHeight, seeAllButton.visible ? seeAllButton.implicitHeight : 0)

        Text {
            textFormat: Text.PlainText
            id: headerText
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: seeAllButton.visible ? seeAllButton.left : parent.right
            text: row.header
            color: Theme.text
            font: Fonts.boldFont(26)
            elide: Text.ElideRight
        }

        T.AbstractButton {
            id: seeAllButton
            objectName: "seeAll"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: typeof row.seeAll === "function"
            implicitWidth: contentItem.implicitWidth
            implicitHeight: contentItem.implicitHeight
            contentItem: ButtonLabel {
                text: "See all"
                iconName: "chevron-right"
                color: Theme.textSecondary
                font: Fonts.system(13, Font.DemiBold)
            }
            onClicked: row.seeAll()
        }
    }

    Item {
        id: strip
        objectName: "strip"
        width: row.width
        // The cards sit 22 points into a scroll area that reaches 12 points past the strip.
        height: row.cardHeight + 44 - 24

        // The two caption lines of poster and rank cards as Card sets them, measured unshown,
        // so that the strip takes the card's height before any card is made.
        Text {
            id: nameProbe
            visible: false
            textFormat: Text.PlainText
            text: " "
            topPadding: 10
            font: Fonts.system(14, Font.DemiBold)
        }
        Text {
            id: subtitleProbe
            visible: false
            textFormat: Text.PlainText
            text: " "
            topPadding: 2
            font: Fonts.system(12)
        }

        ListView {
            id: list
            x: -16
            y: -12
            width: strip.width + 32
            height: strip.height + 24
            // Nothing of the strip draws or takes clicks past its scroll area: paged-past cards
            // and those kept in the cache would otherwise lie over the page margin and
            // whatever is beside the page.
            clip: true
            orientation: ListView.Horizontal
            spacing: 16
            leftMargin: 16
            rightMargin: 16
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.HorizontalFlick
            model: row.made ? row.items : null
            cacheBuffer: 400
            reuseItems: true

            delegate: Item {
                id: slot
                required property int index
                required property var model
                width: card.width
                height: list.height
                // A zoomed or focused card draws over its neighbours.
                z: card.hover || card.activeFocus ? 1 : 0
                Card {
                    id: card
                    objectName: "card" + slot.index
                    y: 22
                    // A card reached with Tab comes into view.
                    onActiveFocusChanged: if (activeFocus) list.positionViewAtIndex(slot.index, ListView.Contain)
                    kind: row.kind
                    rank: slot.index + 1
                    appModel: row.appModel
                    needed: row.needed
                    item: slot.model.item !== undefined ? slot.model.item : slot.model.modelData
                }
            }

            NumberAnimation {
                id: glide
                objectName: "glide"
                target: list
                property: "contentX"
                duration: 350
                easing.type: Easing.BezierSpline
                easing.bezierCurve: Ui.easeOut
            }
        }

        // Fades over the strip's ends; poster and rank rows leave the captions unfaded.
        Item {
            anchors.fill: parent
            anchors.bottomMargin: row.kind === CardKind.Wide ? 0 : 44

            Rectangle {
                objectName: "leadingFade"
                anchors.left: parent.left
                width: 110
                height: parent.height
                opacity: pager.canPageBack ? 1 : 0
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.alpha(Theme.background, 0.92) }
                    GradientStop { position: 1; color: Theme.alpha(Theme.background, 0) }
                }
            }
            Rectangle {
                objectName: "trailingFade"
                anchors.right: parent.right
                width: 110
                height: parent.height
                opacity: pager.canPageForward ? 1 : 0
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.alpha(Theme.background, 0) }
                    GradientStop { position: 1; color: Theme.alpha(Theme.background, 0.92) }
                }
            }
        }

        // Chevrons centred on the artwork (poster, rank) or on the whole strip (wide).
        Item {
            anchors.fill: parent
            anchors.bottomMargin: row.kind === CardKind.Wide ? 0 : 40

            ChevronButton {
                objectName: "backButton"
                Accessible.name: "Previous titles"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                iconName: "chevron-left"
                enabled: pager.canPageBack
                bright: row.hover
                onClicked: pager.pageBack()
            }
            ChevronButton {
                objectName: "forwardButton"
                Accessible.name: "Next titles"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                iconName: "chevron-right"
                enabled: pager.canPageForward
                bright: row.hover
                onClicked: pager.pageForward()
            }
        }
    }
}
