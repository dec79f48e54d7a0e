// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import Halvex

// Developer page: every themed control, the palette of the current theme,
// the logo, the language flags and the country flags of the location list,
// on one screen. scripts/theme-gallery.sh renders it in light and dark.
HalvexWindow {
    id: window
    objectName: "themeGallery"
    title: "Halvex theme gallery"
    width: 1440
    height: 1040
    visible: true

    readonly property var countryCodes: [
        "DE", "NL", "FR", "GB", "IE", "SE", "NO", "FI", "DK", "PL", "CZ", "AT", "CH", "ES", "PT", "IT",
        "BE", "LU", "EE", "LV", "LT", "RO", "BG", "HU", "SK", "SI", "HR", "RS", "MD", "UA", "GR", "US",
        "CA", "MX", "JP", "KR", "SG", "HK", "TW", "TH", "VN", "ID", "PH", "MY", "IN", "AU", "NZ", "AE",
        "SA", "TR", "IL", "EG", "IR", "BR", "AR", "CL", "CO", "ZA", "RU", "BY", "KZ", "AM", "GE", "AZ",
        "XX"
    ]
    readonly property var paletteRoles: [
        "primary", "onPrimary", "secondary", "onSecondary", "error", "onError",
        "surface", "onSurface", "primaryContainer", "onPrimaryContainer", "secondaryContainer",
        "onSecondaryContainer", "tertiary", "onTertiary", "onSurfaceVariant", "outline", "outlineVariant",
        "shadow", "inverseSurface", "onInverseSurface", "surfaceTint", "windowBackground", "cardColor",
        "fieldFill", "snackbarBackground", "snackbarForeground", "switchTrackOn", "segmentSelectedBackground"
    ]

    header: HalvexTitleBar {
        title: "Theme gallery · " + (Theme.dark ? "dark" : "light")
        actions: [
            HalvexTextButton {
                objectName: "galleryToggleTheme"
                text: Theme.dark ? "Light" : "Dark"
                onClicked: ThemeProvider.mode = Theme.dark ? ThemeProvider.Light : ThemeProvider.Dark
            }
        ]
    }

    footer: HalvexNavigationBar {
        model: [
            { label: "Connect" },
            { label: "Locations" },
            { label: "Speed" },
            { label: "Settings" }
        ]
        currentIndex: 0
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 20

        // Palette and controls.
        ColumnLayout {
            Layout.preferredWidth: 560
            Layout.fillHeight: true
            Layout.alignment: Qt.AlignTop
            spacing: 14

            SectionLabel { text: "Palette" }

            GridLayout {
                columns: 4
                columnSpacing: 8
                rowSpacing: 8

                Repeater {
                    model: window.paletteRoles

                    Row {
                        required property string modelData
                        spacing: 6
                        Layout.preferredWidth: 134

                        Rectangle {
                            width: 22
                            height: 22
                            radius: 5
                            color: Theme[parent.modelData]
                            border.width: 1
                            border.color: Theme.outlineVariant
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 106
                            elide: Text.ElideRight
                            text: parent.modelData
                            font.family: Theme.fontFamily
                            font.pixelSize: 11
                            color: Theme.onSurfaceVariant
                        }
                    }
                }
            }

            SectionLabel { text: "Controls" }

            HalvexCard {
                Layout.fillWidth: true
                padding: 16

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 12

                    Text {
                        text: "Card: radius 14, outline-variant border"
                        font.family: Theme.fontFamily
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: Theme.onSurface
                    }
                    Text {
                        text: "Secondary text in the on-surface-variant colour"
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        color: Theme.onSurfaceVariant
                    }

                    HalvexDivider { Layout.fillWidth: true }

                    Flow {
                        Layout.fillWidth: true
                        spacing: 10
                        HalvexFilledButton { text: "Connect" }
                        HalvexRaisedButton { text: "Raised" }
                        HalvexOutlinedButton { text: "Outlined" }
                        HalvexTextButton { text: "Text button" }
                        HalvexFilledButton { text: "Disabled"; enabled: false }
                    }

                    RowLayout {
                        spacing: 12
                        HalvexTextField {
                            Layout.preferredWidth: 220
                            label: "E-mail"
                            text: "user@example.com"
                        }
                        HalvexTextField {
                            Layout.preferredWidth: 220
                            label: "Passphrase"
                        }
                    }

                    RowLayout {
                        spacing: 16
                        HalvexSwitch { text: "Kill switch"; checked: true }
                        HalvexSwitch { text: "IPv6"; checked: false }
                        HalvexFab { text: "+" }
                    }

                    HalvexSegmentedButton {
                        model: ["Light", "Dark", "System"]
                        currentIndex: Theme.dark ? 1 : 0
                    }

                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 46
                        radius: Theme.snackbarRadius
                        color: Theme.snackbarBackground
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            x: 16
                            text: "Snackbar: configuration saved"
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                            color: Theme.snackbarForeground
                        }
                    }

                    Row {
                        spacing: 12
                        Repeater {
                            model: [Theme.stateGood, Theme.stateFair, Theme.statePoor]
                            Rectangle {
                                required property color modelData
                                width: 60
                                height: 8
                                radius: 4
                                color: modelData
                            }
                        }
                    }
                }
            }
        }

        // Country flags of the location list.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.alignment: Qt.AlignTop
            spacing: 14

            SectionLabel { text: "Country flags (26 × 18, radius 3)" }

            GridLayout {
                columns: 3
                columnSpacing: 16
                rowSpacing: 6

                Repeater {
                    model: window.countryCodes

                    Row {
                        required property string modelData
                        spacing: 8
                        Layout.preferredWidth: 178

                        CountryFlag {
                            code: parent.modelData
                            placeholderColor: Theme.outlineVariant
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 150
                            elide: Text.ElideRight
                            text: parent.modelData + "  " + CountryNames.displayName(parent.modelData)
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                            color: Theme.onSurface
                        }
                    }
                }
            }
        }

        // Brand marks and language flags.
        ColumnLayout {
            Layout.preferredWidth: 260
            Layout.fillHeight: true
            Layout.alignment: Qt.AlignTop
            spacing: 14

            SectionLabel { text: "Logo" }

            Row {
                spacing: 12
                LogoMark { size: 128 }
                Column {
                    spacing: 12
                    LogoMark { size: 64 }
                    Row {
                        spacing: 8
                        LogoMark { size: 32 }
                        LogoMark { size: 20 }
                    }
                }
            }

            SectionLabel { text: "Language flags (28 × 19.6)" }

            GridLayout {
                columns: 2
                columnSpacing: 12
                rowSpacing: 8

                Repeater {
                    model: ["en", "ru", "zh", "fa", "kk", "pt", "x", ""]

                    Row {
                        required property string modelData
                        spacing: 8
                        LocaleFlag { languageCode: parent.modelData }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: parent.modelData.length > 0 ? "\"" + parent.modelData + "\"" : "(empty)"
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                            color: Theme.onSurfaceVariant
                        }
                    }
                }
            }

            SectionLabel { text: "Language flags, 4×" }

            Flow {
                Layout.fillWidth: true
                spacing: 10
                Repeater {
                    model: ["en", "zh", "kk", "pt"]
                    LocaleFlag {
                        required property string modelData
                        languageCode: modelData
                        width: 112
                        height: 78.4
                    }
                }
            }
        }
    }

    component SectionLabel: Text {
        font.family: Theme.fontFamily
        font.pixelSize: 13
        font.weight: Font.Bold
        font.letterSpacing: 0.4
        color: Theme.onSurfaceVariant
    }
}
