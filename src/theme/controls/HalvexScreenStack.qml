// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls

// A stack of screens laid over a page. While it holds a screen, the
// keyboard focus is in the top one, and `covering` tells the page below to
// hide (so Tab, the focus ring and a screen reader no longer find what lies
// under the screen); when a screen leaves, the control that opened it has
// the focus again, with its ring if it showed it then.
StackView {
    id: stack

    // True once a screen lies over the page and no transition shows the
    // page beside it.
    readonly property bool covering: depth > 0 && !busy

    // Per depth, the item that had the focus when that screen came, and
    // whether it showed its focus (reached with Tab rather than a click).
    property var openers: []
    property var openersShowedFocus: []
    // The last few items that had the focus, the newest last: a screen may
    // take the focus while it is being built, before the stack grows.
    property var recentFocus: []

    visible: depth > 0

    Connections {
        target: stack.Window.window
        function onActiveFocusItemChanged() {
            const item = stack.Window.window.activeFocusItem
            if (!item)
                return
            stack.recentFocus = stack.recentFocus.slice(-7).concat([item])
        }
    }

    function holds(outer, item) {
        for (let at = item; at; at = at.parent) {
            if (at === outer)
                return true
        }
        return false
    }

    // The newest focused item outside the screen that just came.
    function openerOf(screen) {
        for (let i = recentFocus.length - 1; i >= 0; --i) {
            const item = recentFocus[i]
            if (item && !holds(screen, item))
                return item
        }
        return null
    }

    function focusTop() {
        const shown = Window.window
        if (currentItem && shown && !holds(currentItem, shown.activeFocusItem))
            currentItem.forceActiveFocus()
    }

    // The focus to give back once the screen has left: given while the
    // screen below still slid in, the stack handed it to that screen itself
    // at the end.
    property Item returnTo: null
    property bool returnShowsFocus: false
    property bool returning: false

    // To the opener when it is still there to take it, else to the top
    // screen.
    function giveBack() {
        if (!returning || busy)
            return
        returning = false
        const item = returnTo
        returnTo = null
        if (!item || !item.visible || !item.enabled) {
            focusTop()
            return
        }
        item.forceActiveFocus(returnShowsFocus ? Qt.TabFocusReason : Qt.OtherFocusReason)
        // The stack may have handed it the focus already, for a reason that
        // shows no ring.
        if (returnShowsFocus && item.focusReason !== undefined)
            item.focusReason = Qt.TabFocusReason
    }
    onBusyChanged: if (!busy) giveBack()

    onDepthChanged: {
        if (openers.length > depth) {
            // The opener of the lowest screen that left; those of the
            // screens above it went with them.
            returnTo = openers[depth]
            returnShowsFocus = openersShowedFocus[depth]
            returning = true
            openers = openers.slice(0, depth)
            openersShowedFocus = openersShowedFocus.slice(0, depth)
            // Once the page or screen below shows again.
            Qt.callLater(giveBack)
            return
        }
        while (openers.length < depth) {
            // The stack counts the new screen before it calls it current.
            const opener = openerOf(get(openers.length, StackView.DontLoad))
            openers = openers.concat([opener])
            openersShowedFocus = openersShowedFocus.concat([!!opener && opener.visualFocus === true])
        }
        Qt.callLater(focusTop)
    }
}
