import Brinvale
import QtQuick

// Scrolls `flickable` so that whatever takes the keyboard focus inside it shows whole, as Tab
// moves through a page longer than the window. Focus elsewhere leaves the page where it is.
QtObject {
    id: follower
    required property Flickable flickable
    // Room kept around the focused item, so its focus ring and a little context show too.
    property real margin: 24

    readonly property Connections watcher: Connections {
        target: follower.flickable.Window.window
        function onActiveFocusItemChanged() { follower.follow() }
    }

    function follow() {
        const f = follower.flickable
        const item = f.Window.activeFocusItem
        let p = item
        while (p && p !== f.contentItem)
            p = p.parent
        if (!p)
            return
        // An item view's content can start above 0 (originY) and has margins of its own.
        const r = item.mapToItem(f.contentItem, 0, 0, item.width, item.height)
        f.contentY = Ui.scrollToShow(f.contentY, f.height, f.originY - f.topMargin,
                                     f.originY + f.contentHeight + f.bottomMargin,
                                     r.y, r.y + r.height, follower.margin)
    }
}
