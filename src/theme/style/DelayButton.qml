// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Material as M

// Material's DelayButton, drawn whole by the software scene graph too
// (see ShadowFallback and RippleFallback).
M.DelayButton {
    id: control

    readonly property QtObject shadowFallback: ShadowFallback { target: control.background }
    readonly property QtObject rippleFallback: RippleFallback { control: control; within: control.background }
}
