// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Material as M

// Material's Drawer, drawn whole by the software scene graph too
// (see ShadowFallback and RippleFallback).
M.Drawer {
    id: control

    readonly property QtObject shadowFallback: ShadowFallback { target: control.background }
}
