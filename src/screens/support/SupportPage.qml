// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import Halvex

// A support screen on the main screen's stack: a title bar with a back
// button and room for actions.
Page {
    id: page

    default property alias content: body.data
    property alias actions: bar.actions

    // Takes this page off the stack, with whatever was pushed above it: a
    // page may close itself while another lies on top (a form confirming a
    // ticket while its list is open).
    function close() {
        const view = StackView.view
        if (!view)
            return
        const index = StackView.index
        // A stack view never pops its last item by itself.
        if (index > 0)
            view.pop(view.get(index - 1))
        else
            view.clear()
    }

    background: Rectangle { color: Theme.windowBackground }

    header: HalvexTitleBar {
        id: bar
        title: page.title
        leading: ToolButton {
            objectName: "screenBack"
            Accessible.name: L10n.backButton
            icon.source: "image://icon/screens/support/icons/back.svg"
            icon.color: Theme.titleBarForeground
            onClicked: page.close()
        }
    }

    Item {
        id: body
        anchors.fill: parent
    }

    Keys.onEscapePressed: page.close()
}
