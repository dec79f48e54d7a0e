// SPDX-License-Identifier: MIT
import QtQuick

// Keeps the item that takes the keyboard focus in view: every Flickable
// holding it (a scrolling page, a list, a sheet's body) scrolls as little
// as it must to show it whole, or its start when it is larger than the
// view. One for the window, so no screen has to remember it. Focus taken
// with the mouse scrolls nothing: the item is where the pointer is.
QtObject {
    id: keeper

    required property Window window

    readonly property Connections watch: Connections {
        target: keeper.window
        function onActiveFocusItemChanged() { keeper.follow(keeper.window.activeFocusItem) }
    }

    function follow(item) {
        if (!item || item.focusReason === Qt.MouseFocusReason)
            return
        for (let view = item.parent; view; view = view.parent) {
            if (view instanceof Flickable && !positionsItself(view))
                reveal(view, item)
        }
    }

    // A list that holds its current item at a set place (the narrow
    // layout's pages) moves by its index, not by being scrolled.
    function positionsItself(view) {
        return view instanceof ListView && view.highlightRangeMode === ListView.StrictlyEnforceRange
    }

    // The new start of one axis of the view: `start` and `size` of the
    // item, `at` and `extent` the view's, `low` and `high` its bounds.
    function scrolled(start, size, at, extent, low, high) {
        const margin = 8
        let wanted = at
        if (size + 2 * margin >= extent || start - margin < at)
            wanted = start - margin
        else if (start + size + margin > at + extent)
            wanted = start + size + margin - extent
        return Math.max(low, Math.min(wanted, high))
    }

    function reveal(view, item) {
        const box = item.mapToItem(view.contentItem, 0, 0, item.width, item.height)
        if (view.contentHeight > view.height) {
            view.contentY = scrolled(box.y, box.height, view.contentY, view.height, view.originY,
                                     view.originY + view.contentHeight - view.height)
        }
        if (view.contentWidth > view.width) {
            view.contentX = scrolled(box.x, box.width, view.contentX, view.width, view.originX,
                                     view.originX + view.contentWidth - view.width)
        }
    }
}
