// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Material as M

// Material's CheckBox, drawn whole by the software scene graph too
// (see ShadowFallback and RippleFallback).
M.CheckBox {
    id: control

    readonly property QtObject rippleFallback: RippleFallback { control: control; within: control.indicator }
}
