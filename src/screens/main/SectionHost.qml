// SPDX-License-Identifier: MIT
import QtQuick
// For the attached SwipeView, which the linter does not count as a use.
import QtQuick.Controls // qmllint disable unused-imports

// One section of the main screen: the connect screen, the routes, the
// account and the settings, in the navigation's order. Each is named by
// file, so a section and the screens it opens are compiled on its first
// visit, not with the main screen.
Item {
    id: host

    property int sectionIndex: 0
    // The main screen: `openScreen(component, properties)` and `closeScreen()`.
    property var navigator: null
    signal openLocations()

    readonly property var sectionFiles: ["ConnectScreen.qml", "RoutesScreen.qml",
                                         "AccountScreen.qml", "AppSettingsScreen.qml"]
    // The loaded section.
    readonly property SectionPage page: section.item
    // A page of the narrow layout outlives its visits; the section hears
    // of each return to it.
    readonly property bool arrived: host.SwipeView.isCurrentItem
    onArrivedChanged: if (arrived && page) page.revisited()
    // Whether the section is the one in front: the current page of the
    // narrow layout (the others stay built beside it), and no screen of the
    // main screen's stack over it.
    readonly property bool inFront: (!host.SwipeView.view || arrived) && !(navigator && navigator.covered)
    // A page of the narrow layout shows only while some of it is in the
    // strip's view: a page beside it stays built but out of the Tab order
    // and of what a screen reader reads.
    // The swipe view's strip of pages (a ListView).
    readonly property var strip: host.SwipeView.view ? host.SwipeView.view.contentItem : null
    visible: !strip || (x + width > strip.contentX + 1 && x < strip.contentX + strip.width - 1)

    // Built once the host is complete, so the section sees its navigator
    // from the start, and again on each change of section.
    property bool built: false
    function load() {
        section.setSource(sectionFiles[sectionIndex], { navigator: host.navigator })
    }
    onSectionIndexChanged: if (built) load()
    Component.onCompleted: {
        built = true
        load()
    }

    Loader {
        id: section
        anchors.fill: parent
    }
    Binding {
        target: host.page
        property: "inFront"
        value: host.inFront
        when: host.page !== null
    }
    Connections {
        target: host.page
        function onOpenLocations() { host.openLocations() }
    }
}
