// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The third-party code the client is built from, with each licence,
// headed with the application version.
Page {
    id: screen
    objectName: "licensesScreen"

    // The main screen, which opened this one.
    property var navigator: null

    background: Rectangle { color: Theme.windowBackground }

    header: HalvexTitleBar {
        title: L10n.licenses
        leading: ToolButton {
            objectName: "licensesBack"
            Accessible.name: L10n.backButton
            contentItem: SettingsIcon { iconName: "back"; color: Theme.titleBarForeground; mirror: screen.mirrored }
            onClicked: screen.navigator.closeScreen()
        }
    }

    ListView {
        id: list
        objectName: "licensesList"
        anchors.fill: parent
        anchors.margins: 16
        clip: true
        spacing: 8
        model: AboutInfo.libraries
        ScrollBar.vertical: ScrollBar {}

        header: ColumnLayout {
            width: list.width
            spacing: 4
            Label {
                objectName: "licensesVersion"
                Layout.fillWidth: true
                text: L10n.appTitle + " " + AboutInfo.version
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: 20
                font.bold: true
            }
            Item { implicitHeight: 12 }
        }

        delegate: HalvexCard {
            id: library
            required property string name
            required property string version
            required property string licence
            required property string use
            width: list.width
            padding: 14
            ColumnLayout {
                width: parent.width
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    text: library.name + (library.version.length > 0 ? " " + library.version : "")
                    color: Theme.onSurface
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
                Label {
                    objectName: "licenceName"
                    Layout.fillWidth: true
                    text: library.licence
                    color: Theme.primaryText
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                }
                Label {
                    Layout.fillWidth: true
                    text: library.use
                    wrapMode: Text.Wrap
                    color: Theme.onSurfaceVariant
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                }
            }
        }
    }
}
