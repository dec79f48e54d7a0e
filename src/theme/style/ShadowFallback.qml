// SPDX-License-Identifier: MIT
import QtQuick
// Reading an item's Material.* needs this import, which the linter misses.
import QtQuick.Controls.Material // qmllint disable unused-imports

// Material draws a control's shadow as a layer effect, and the effect is
// what shows the control's own background: Qt Quick's software scene graph
// draws no shader effects, so there the background would vanish altogether
// (a dialog's body showing the page beneath it). Where the window draws
// with the software scene graph this turns the layer off and keeps the
// plainly painted background; with `outline` it draws a hairline where the
// shadow would have set a menu apart from the page. Elsewhere Material's
// own bindings stay in force.
QtObject {
    id: fallback

    property Item target
    property bool outline: false
    readonly property bool active: target !== null && target.GraphicsInfo.api === GraphicsInfo.Software
    readonly property bool outlined: active && outline && target.border !== undefined

    property Binding noLayer: Binding {
        target: fallback.target
        property: "layer.enabled"
        value: false
        when: fallback.active
        restoreMode: Binding.RestoreBindingOrValue
    }

    property Binding outlineWidth: Binding {
        target: fallback.target
        property: "border.width"
        value: 1
        when: fallback.outlined
        restoreMode: Binding.RestoreBindingOrValue
    }

    property Binding outlineColor: Binding {
        target: fallback.target
        property: "border.color"
        value: fallback.target ? fallback.target.Material.dividerColor : "transparent"
        when: fallback.outlined
        restoreMode: Binding.RestoreBindingOrValue
    }
}
