// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Material as M

// Material's Popup, drawn whole by the software scene graph too
// (see ShadowFallback and RippleFallback).
M.Popup {
    id: control

    // A modal one holds the keyboard focus while open: Tab goes round its
    // own controls only (a popup fences the Tab chain in), and the focus
    // goes back to the control that opened it.
    focus: modal
    readonly property QtObject focusReturn: FocusReturn { popup: control }

    readonly property QtObject shadowFallback: ShadowFallback { target: control.background }
}
