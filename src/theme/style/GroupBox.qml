// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Material as M

// Material's GroupBox, drawn whole by the software scene graph too
// (see ShadowFallback and RippleFallback).
M.GroupBox {
    id: control

    readonly property QtObject shadowFallback: ShadowFallback { target: control.background }
}
