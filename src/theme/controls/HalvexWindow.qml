// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
// Qualified, so that its controls do not replace the style's own.
import QtQuick.Controls.Material as M
import Halvex

// The application window in the Halvex look: window colour, Material
// settings and the Inter font follow Theme (so they cross-fade over 200 ms
// on a theme change), and the native title bar follows ThemeProvider.
// With the keyboard, Return presses the focused control as Space does and
// a focused item scrolls into view.
ApplicationWindow {
    id: window

    color: Theme.windowBackground
    font.family: Theme.fontFamily

    M.Material.theme: Theme.dark ? M.Material.Dark : M.Material.Light
    M.Material.primary: Theme.primary
    // Material draws its accent as text too (a drop-down's chosen row).
    M.Material.accent: Theme.primaryText
    M.Material.background: Theme.windowBackground
    M.Material.foreground: Theme.onSurface

    Component.onCompleted: ThemeProvider.attachWindow(window)

    ReturnKeyActivation { window: window }
    FocusInView { window: window }
}
