// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import Halvex

// One section of the main screen: the connect screen first, the account
// third, the settings last; the others show their title until their
// screens exist.
Item {
    id: host

    property int sectionIndex: 0
    // The main screen: `openScreen(component, properties)` and `closeScreen()`.
    property var navigator: null
    signal openLocations()

    readonly property var titles: [L10n.tabServers, L10n.pick("Маршруты", "Routes"), L10n.tabAccount,
                                   L10n.tabSettings]

    Loader {
        anchors.fill: parent
        sourceComponent: host.sectionIndex === 0 ? connectSection
                         : host.sectionIndex === 2 ? accountSection
                         : host.sectionIndex === 3 ? settingsSection
                         : titleSection
    }

    Component {
        id: connectSection
        ConnectScreen {
            onOpenLocations: host.openLocations()
        }
    }

    Component {
        id: accountSection
        AccountScreen {
            navigator: host.navigator
        }
    }

    Component {
        id: settingsSection
        AppSettingsScreen {
            navigator: host.navigator
        }
    }

    Component {
        id: titleSection
        Page {
            objectName: "sectionTitle" + host.sectionIndex
            Label {
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.margins: 24
                anchors.topMargin: 48
                text: host.titles[host.sectionIndex] || ""
                font.pixelSize: 24
                font.weight: Font.DemiBold
            }
        }
    }
}
