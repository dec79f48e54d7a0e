// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Material as M

// Material's Button, drawn whole by the software scene graph too
// (see ShadowFallback and RippleFallback).
M.Button {
    id: control

    readonly property QtObject shadowFallback: ShadowFallback { target: control.background }
    readonly property QtObject rippleFallback: RippleFallback { control: control; within: control.background }
}
