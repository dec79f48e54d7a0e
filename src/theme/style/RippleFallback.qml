// SPDX-License-Identifier: MIT
import QtQuick
// Reading an item's Material.* needs this import, which the linter misses.
import QtQuick.Controls.Material // qmllint disable unused-imports
import QtQuick.Controls.Material.impl

// Qt Quick's software scene graph places a node that is added or moved
// below a plain grouping node as if it stood at the window's origin,
// unclipped. Material's Ripple animates exactly such nodes, so there its
// hover and press circles were drawn at the window's top-left corner, over
// whatever stands there, and could stay behind. Where the window draws with
// the software scene graph this keeps the ripple still and shows hover,
// focus and press as a plain tint over the ripple's area instead.
QtObject {
    id: fallback

    property Item control
    // The item holding the control's ripple (the ripple itself will do).
    property Item within
    readonly property Item ripple: findRipple(within)
    readonly property bool active: ripple !== null && ripple.GraphicsInfo.api === GraphicsInfo.Software

    function findRipple(item) {
        if (!item)
            return null
        if (item instanceof Ripple)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findRipple(item.children[i])
            if (found)
                return found
        }
        return null
    }

    property Binding still: Binding {
        target: fallback.ripple
        property: "active"
        value: false
        when: fallback.active
        restoreMode: Binding.RestoreBindingOrValue
    }

    property Binding unpressed: Binding {
        target: fallback.ripple
        property: "pressed"
        value: false
        when: fallback.active
        restoreMode: Binding.RestoreBindingOrValue
    }

    property Rectangle tint: Rectangle {
        parent: fallback.active ? fallback.ripple : null
        anchors.fill: parent
        color: fallback.control ? fallback.control.Material.rippleColor : "transparent"
        visible: fallback.control !== null && fallback.control.enabled
                 && (fallback.control.down || fallback.control.visualFocus || fallback.control.hovered)
        opacity: fallback.control && fallback.control.down ? 1 : 0.6
    }

    // The ripple's own shape: its clip radius, else a square area when it
    // clips (a row), else a circle. The ripple does not announce changes of
    // its clip radius; Material sets it once.
    onRippleChanged: {
        if (!ripple)
            return
        const clipRadius = ripple.clipRadius
        tint.radius = Qt.binding(() => clipRadius > 0 ? clipRadius
                                       : fallback.ripple && fallback.ripple.clip ? 0
                                       : Math.min(tint.width, tint.height) / 2)
    }
}
