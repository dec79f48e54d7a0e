// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// A screen opened above the sign-in screen: a title bar with a back button
// and a centred, scrollable column at most `maxContentWidth` wide. `close()`
// takes it off the stack it was pushed on.
Page {
    id: page

    property real maxContentWidth: 480
    property bool backEnabled: true
    default property alias content: column.data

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
        title: page.title
        leading: ToolButton {
            objectName: "screenBack"
            Accessible.name: L10n.backButton
            visible: page.backEnabled
            icon.source: "image://icon/screens/login/icons/back.svg"
            icon.color: Theme.titleBarForeground
            onClicked: page.close()
        }
    }

    // Escape goes back as the back button does, where there is one.
    Keys.onEscapePressed: event => {
        event.accepted = page.backEnabled
        if (page.backEnabled)
            page.close()
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(page.maxContentWidth, scroller.width - 32)
            x: (scroller.width - width) / 2
            y: 24
            spacing: 16
        }
    }
}
