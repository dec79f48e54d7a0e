// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import Halvex

// One section of the main screen: the connect screen, the routes, the
// account and the settings, in the navigation's order.
Item {
    id: host

    property int sectionIndex: 0
    // The main screen: `openScreen(component, properties)` and `closeScreen()`.
    property var navigator: null
    signal openLocations()

    Loader {
        anchors.fill: parent
        sourceComponent: host.sectionIndex === 0 ? connectSection
                         : host.sectionIndex === 1 ? routesSection
                         : host.sectionIndex === 2 ? accountSection
                         : settingsSection
    }

    Component {
        id: connectSection
        ConnectScreen {
            navigator: host.navigator
            onOpenLocations: host.openLocations()
        }
    }

    Component {
        id: routesSection
        RoutesScreen {
            navigator: host.navigator
            // A page of the narrow layout outlives its visits; arriving at it
            // starts over, as the wide layout's freshly built section does.
            readonly property bool arrived: host.SwipeView.isCurrentItem
            onArrivedChanged: if (arrived) restart()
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
}
