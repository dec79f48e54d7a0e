// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Material as M

// Material's RadioButton, drawn whole by the software scene graph too
// (see ShadowFallback and RippleFallback).
M.RadioButton {
    id: control

    readonly property QtObject rippleFallback: RippleFallback { control: control; within: control.indicator }
}
