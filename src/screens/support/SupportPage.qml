// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// A support screen on the main screen's stack: a title bar with a back
// button and room for actions. `close()` takes it off the stack.
Page {
    id: page

    default property alias content: body.data
    property alias actions: bar.actions

    function close() {
        const view = StackView.view
        if (!view)
            return
        // A stack view never pops its last item by itself.
        if (view.depth > 1)
            view.pop()
        else
            view.clear()
    }

    background: Rectangle { color: Theme.windowBackground }

    header: HalvexTitleBar {
        id: bar
        title: page.title
        leading: ToolButton {
            objectName: "screenBack"
            icon.source: "qrc:/Halvex/screens/support/icons/back.svg"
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
