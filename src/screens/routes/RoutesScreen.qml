// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The routes section: locations, policies and network settings behind one
// segmented control. It always opens on Locations; each segment's view is
// built when shown and dropped when left (pings and expanded countries go
// with it).
SectionPage {
    id: screen
    objectName: "routesScreen"
    // A screen reader names the page it enters by its section.
    Accessible.name: L10n.pick("Маршруты", "Routes")

    property int segment: 0
    // The main screen's layout (the window's, not this section's narrower size).
    readonly property bool wide: navigator && navigator.wide !== undefined ? navigator.wide
                                                                           : Theme.isWideLayout(Window.width, Window.height)

    // Each visit of the narrow layout's kept page starts over, as the wide
    // layout's freshly built section does.
    onRevisited: restart()

    // Back to Locations with a fresh view (no pings, nothing expanded).
    function restart() {
        segment = 0
        view.active = false
        view.active = true
    }

    background: Rectangle { color: Theme.windowBackground }

    HalvexSnackbar {
        id: snackbar
        objectName: "routesSnackbar"
        timeout: 2000
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 24
        anchors.bottomMargin: 12
        spacing: 12

        Label {
            objectName: "routesTitle"
            Layout.fillWidth: true
            text: L10n.pick("Маршруты", "Routes")
            color: Theme.onSurface
            font.family: Theme.fontFamily
            font.pixelSize: 26
            font.bold: true
        }

        // On a wide window the control sits under the title; otherwise at
        // the bottom, under the view.
        Loader {
            Layout.fillWidth: true
            active: screen.wide
            visible: active
            sourceComponent: segmentsComponent
        }

        Loader {
            id: view
            objectName: "routesView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: screen.segment === 0 ? locationsComponent
                             : screen.segment === 1 ? policiesComponent
                             : networkComponent
        }

        Loader {
            Layout.fillWidth: true
            active: !screen.wide
            visible: active
            sourceComponent: segmentsComponent
        }
    }

    Component {
        id: segmentsComponent
        HalvexSegmentedButton {
            objectName: "routesSegments"
            model: [L10n.pick("Локации", "Locations"), L10n.pick("Политики", "Policies"),
                    L10n.pick("Сеть", "Network")]
            currentIndex: screen.segment
            onActivated: index => screen.segment = index
        }
    }

    Component {
        id: locationsComponent
        LocationsView {
            onMessage: text => snackbar.show(text)
        }
    }

    Component {
        id: policiesComponent
        PoliciesView {
            navigator: screen.navigator
            onMessage: text => snackbar.show(text)
        }
    }

    Component {
        id: networkComponent
        NetworkView {}
    }
}
