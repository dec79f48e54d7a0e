// SPDX-License-Identifier: MIT
import QtQuick
import Halvex

// Light, dark, or whatever the system uses.
HalvexBottomSheet {
    id: sheet
    objectName: "themePicker"

    title: L10n.theme

    Repeater {
        model: [
            { name: "System", mode: ThemeProvider.System, text: L10n.themeAuto, icon: "theme-auto" },
            { name: "Light", mode: ThemeProvider.Light, text: L10n.themeLight, icon: "theme-light" },
            { name: "Dark", mode: ThemeProvider.Dark, text: L10n.themeDark, icon: "theme-dark" }
        ]
        SettingsChoice {
            required property var modelData
            objectName: "themeChoice" + modelData.name
            text: modelData.text
            iconName: modelData.icon
            selected: ThemeProvider.mode === modelData.mode
            onClicked: {
                ThemeProvider.setMode(modelData.mode)
                sheet.close()
            }
        }
    }
}
