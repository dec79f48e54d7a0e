// SPDX-License-Identifier: MIT
import QtQuick
// For the Material attached properties; before QtQuick.Controls, whose
// style controls must keep their names.
import QtQuick.Controls.Material
import QtQuick.Controls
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

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    // Material draws its accent as text too (a drop-down's chosen row).
    Material.accent: Theme.primaryText
    Material.background: Theme.windowBackground
    Material.foreground: Theme.onSurface

    Component.onCompleted: ThemeProvider.attachWindow(window)

    ReturnKeyActivation { window: window }
    FocusInView { window: window }
}
