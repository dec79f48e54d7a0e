// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Material as M

// Material's ItemDelegate, drawn whole by the software scene graph too
// (see ShadowFallback and RippleFallback). A row here opens or chooses
// something, so it takes the keyboard focus as a button does (Qt's own
// delegate takes none: Tab passed every row by).
M.ItemDelegate {
    id: control

    focusPolicy: Qt.StrongFocus

    readonly property QtObject rippleFallback: RippleFallback { control: control; within: control.background }
}
