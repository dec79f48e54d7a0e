// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Material as M

// Material's MenuBarItem, drawn whole by the software scene graph too
// (see ShadowFallback and RippleFallback).
M.MenuBarItem {
    id: control

    readonly property QtObject rippleFallback: RippleFallback { control: control; within: control.background }
}
