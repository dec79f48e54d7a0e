// SPDX-License-Identifier: MIT
import QtQuick
import Halvex

// The UI language: "System" lets the operating system decide.
HalvexBottomSheet {
    id: sheet
    objectName: "languagePicker"

    readonly property var localeProvider: App.locale

    title: L10n.language

    function choose(code) {
        localeProvider.setLocale(code)
        close()
    }

    SettingsChoice {
        objectName: "languageChoiceSystem"
        // Not translated, like the language names themselves.
        text: "System"
        iconName: "language"
        selected: sheet.localeProvider.locale === ""
        onClicked: sheet.choose("")
    }
    Repeater {
        model: ["en", "ru", "zh", "fa", "kk"]
        SettingsChoice {
            required property string modelData
            objectName: "languageChoice_" + modelData
            text: sheet.localeProvider.displayName(modelData)
            selected: sheet.localeProvider.locale === modelData
            leading: LocaleFlag {
                anchors.centerIn: parent
                languageCode: modelData
                width: 28
                height: 19.6
            }
            onClicked: sheet.choose(modelData)
        }
    }
}
