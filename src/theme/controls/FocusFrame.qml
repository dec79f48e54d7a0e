// SPDX-License-Identifier: MIT
import QtQuick
import Halvex

// A ring around the control that has the keyboard focus after Tab, drawn
// over the window, so the focus order can be followed by eye on every
// control whatever its own background draws. Hidden for focus that came
// from a click. Its place is taken again on every frame the window draws,
// so it follows scrolling and moving screens; an idle window draws none.
Item {
    id: frame
    objectName: "focusFrame"

    required property Window window
    readonly property Item target: window.activeFocusItem
    // Controls say whether their focus should show (Tab, Backtab); text
    // fields draw their own.
    readonly property bool shown: target !== null && target.visualFocus === true

    anchors.fill: parent
    z: 10000

    function place() {
        if (!shown)
            return
        const topLeft = target.mapToItem(frame, 0, 0)
        ring.x = topLeft.x - 3
        ring.y = topLeft.y - 3
        ring.width = target.width + 6
        ring.height = target.height + 6
    }

    onShownChanged: place()
    onTargetChanged: place()

    Connections {
        target: frame.shown ? frame.window : null
        function onAfterAnimating() { frame.place() }
    }

    Rectangle {
        id: ring
        objectName: "focusRing"
        visible: frame.shown
        color: "transparent"
        radius: frame.target && frame.target.background && frame.target.background.radius !== undefined
                ? frame.target.background.radius + 3 : 6
        border.width: 2
        border.color: Theme.focusRing
    }
}
