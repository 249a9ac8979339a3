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
        const first = f.originY - f.topMargin
        const last = f.originY + f.contentHeight + f.bottomMargin
        const r = item.mapToItem(f.contentItem, 0, 0, item.width, item.height)
        const top = Math.max(r.y - follower.margin, first)
        const bottom = Math.min(r.y + r.height + follower.margin, last)
        let y = f.contentY
        if (bottom > y + f.height)
            y = bottom - f.height
        if (top < y)
            y = top
        f.contentY = Math.max(first, Math.min(y, last - f.height))
    }
}
