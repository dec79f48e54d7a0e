// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Material as M

// Material's SwipeDelegate, drawn whole by the software scene graph too
// (see ShadowFallback and RippleFallback).
M.SwipeDelegate {
    id: control

    readonly property QtObject rippleFallback: RippleFallback { control: control; within: control.background }
}
