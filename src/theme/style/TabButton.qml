// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Material as M

// Material's TabButton, drawn whole by the software scene graph too
// (see ShadowFallback and RippleFallback). A screen reader reads the tab
// shown as selected.
M.TabButton {
    id: control

    Accessible.selectable: true
    Accessible.selected: checked

    readonly property QtObject rippleFallback: RippleFallback { control: control; within: control.background }
}
