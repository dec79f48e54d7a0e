// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Material as M

// Material's TextArea, where Tab and Shift+Tab move the focus on instead of
// typing a tab: no text here wants one, and a keyboard user who Tabbed
// into a message box could not get out of it.
M.TextArea {
    id: control

    Keys.onTabPressed: event => control.passFocus(event, true)
    Keys.onBacktabPressed: event => control.passFocus(event, false)

    function passFocus(event, forward) {
        const next = control.nextItemInFocusChain(forward)
        if (next && next !== control)
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        event.accepted = true
    }
}
