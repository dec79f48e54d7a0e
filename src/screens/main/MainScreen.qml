// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The signed-in home: four sections with a rail (wide windows) or
// swipeable pages and a bottom bar (narrow windows).
Item {
    id: main
    objectName: "mainScreen"

    readonly property var tunnel: App.tunnel
    // The layout the window's size asks for, and the one built. Switching
    // builds one layout's sections and destroys the other's, so it waits
    // until the resize that asked for it is over: done inside the resize's
    // geometry changes, it destroyed items Qt's layouts were still placing.
    readonly property bool wideWanted: Theme.isWideLayout(width, height)
    property bool wide: wideWanted
    onWideWantedChanged: Qt.callLater(() => main.wide = main.wideWanted)
    // Neither layout is built before the screen has its first size: built
    // at the size 0 it has while it is being created, the narrow layout
    // with all four sections would come and go at once.
    readonly property bool sized: width > 0 && height > 0
    // Once built, a layout stays (a window shrunk to nothing keeps it).
    property bool built: false
    onSizedChanged: if (sized && !built) Qt.callLater(() => main.built = true)
    readonly property bool wideShown: built && wide
    readonly property bool narrowShown: built && !wide
    property int selectedIndex: 0

    readonly property var destinations: [
        { label: L10n.tabServers, icon: "servers" },
        { label: L10n.pick("Маршруты", "Routes"), icon: "route" },
        { label: L10n.tabAccount, icon: "person" },
        { label: L10n.tabSettings, icon: "gear" }
    ]

    function select(index) {
        selectedIndex = index
        if (!wide)
            pages.currentIndex = pageOf(index)
        else
            arrive(index)
    }

    // The narrow layout's pages run left to right in every language: Qt
    // 6.4's horizontal ListView misplaces its items right to left once they
    // change width (built before the window narrowed, or at a resize), and
    // showed one section while the bottom bar marked another. Right to left
    // the pages stand in reverse order instead, the first section at the
    // right end as in the bottom bar, so a swipe still goes the bar's way.
    readonly property bool pagesReversed: L10n.rightToLeft
    // The page of a section, and the section of a page.
    function pageOf(index) {
        return pagesReversed ? destinations.length - 1 - index : index
    }
    // A change of language turns the order round under the section shown:
    // it stays in the window rather than sliding in across the others.
    onPagesReversedChanged: {
        if (!pages.complete || wide)
            return
        pages.currentIndex = pageOf(selectedIndex)
        pageStrip.positionViewAtIndex(pages.currentIndex, ListView.Beginning)
    }

    // Arriving at the account section refreshes support (once its holder
    // exists on the root).
    function arrive(index) {
        if (index === 2 && App.support)
            App.support.refreshFromUi()
    }

    function handTunnelTexts() {
        tunnel.setVpnNotificationTexts({
            "text_connecting": L10n.connecting,
            "text_connected": L10n.connected,
            "text_killswitch_off": L10n.killSwitchNotificationOff,
            "text_killswitch_on": L10n.killSwitchNotificationOn,
            "text_disconnect": L10n.disconnect
        })
        tunnel.setBiometricConnectReason(L10n.biometricConnectReason)
    }

    // Screens opened from a section (security, logs, speed test, …) stand
    // on a stack above both layouts, which hide once one covers them. `openScreen` takes a Component or a
    // URL and the initial properties, and gives the screen's item; a screen
    // leaves with `closeScreen()` or the Escape key.
    // A screen of the stack covers the sections.
    readonly property bool covered: screenStack.depth > 0
    function openScreen(screen, properties) {
        return screenStack.push(screen, properties || {})
    }
    function closeScreen() {
        // StackView.pop() never takes the last item off; clear() does.
        if (screenStack.depth > 1)
            screenStack.pop()
        else if (screenStack.depth === 1)
            screenStack.clear()
    }

    Component.onCompleted: {
        if (sized)
            built = true
        handTunnelTexts()
        if (App.links.pending)
            select(0)
    }
    // A link from outside is imported by the connect screen: show it.
    Connections {
        target: App.links
        function onChanged() {
            if (App.links.pending && main.selectedIndex !== 0)
                main.select(0)
        }
    }
    Connections {
        target: L10n
        function onLanguageChanged() { main.handTunnelTexts() }
    }

    Component {
        id: sectionComponent
        SectionHost {
            navigator: main
            sectionIndex: main.selectedIndex
            onOpenLocations: main.select(1)
        }
    }

    // Wide: rail, divider, the strip and the section in a column 860 wide.
    RowLayout {
        anchors.fill: parent
        spacing: 0
        visible: main.wide && !screenStack.covering

        // Each layout's own navigation and strip exist only while it is the
        // one shown.
        Loader {
            Layout.fillHeight: true
            active: main.wideShown
            sourceComponent: NavigationRail {
                objectName: "navigationRail"
                destinations: main.destinations
                currentIndex: main.selectedIndex
                badgeCount: App.support ? App.support.unread : 0
                onActivated: index => main.select(index)
            }
        }
        Rectangle {
            Layout.fillHeight: true
            implicitWidth: 1
            color: Theme.outlineVariant
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0
            Loader {
                Layout.fillWidth: true
                active: main.wideShown
                visible: !!item && item.wanted
                sourceComponent: statusStrip
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Loader {
                    objectName: "wideSection"
                    active: main.wideShown
                    width: Math.min(parent.width, 860)
                    height: parent.height
                    anchors.horizontalCenter: parent.horizontalCenter
                    sourceComponent: sectionComponent
                }
            }
        }
    }

    // Narrow: the strip, the swipeable pages, the bottom bar.
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: !main.wide && !screenStack.covering

        Loader {
            Layout.fillWidth: true
            active: main.narrowShown
            visible: !!item && item.wanted
            sourceComponent: statusStrip
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            SwipeView {
                id: pages
                objectName: "sectionPages"
                anchors.fill: parent
                interactive: !main.wide
                // The pages' controls take the focus, not the pages.
                activeFocusOnTab: false
                clip: true
                currentIndex: 0
                readonly property bool complete: count === main.destinations.length
                // Built for a change to the narrow layout, the pages open at
                // the section that was selected, not at the first one.
                onCompleteChanged: {
                    if (!complete || main.wide)
                        return
                    currentIndex = main.pageOf(main.selectedIndex)
                    pageStrip.positionViewAtIndex(currentIndex, ListView.Beginning)
                }
                onCurrentIndexChanged: {
                    // The strip follows by assignment, not by a binding: while
                    // the pages come or go with a change of layout, the strip
                    // and the container each move their index, and a binding
                    // between them would loop.
                    if (pageStrip.currentIndex !== currentIndex)
                        pageStrip.currentIndex = currentIndex
                    // Only a page of the complete narrow layout counts as a
                    // selection: while the pages are being added, the index
                    // is the container's, not the user's.
                    if (main.wide || !complete || currentIndex < 0)
                        return
                    main.selectedIndex = main.pageOf(currentIndex)
                    main.arrive(main.selectedIndex)
                }
                // The 260 ms ease-out page change.
                contentItem: ListView {
                    id: pageStrip
                    model: pages.contentModel
                    interactive: pages.interactive
                    spacing: pages.spacing
                    orientation: ListView.Horizontal
                    // Left to right whether or not the window is mirrored
                    // (a mirror turns the direction given round).
                    layoutDirection: LayoutMirroring.enabled ? Qt.RightToLeft : Qt.LeftToRight
                    snapMode: ListView.SnapOneItem
                    boundsBehavior: Flickable.StopAtBounds
                    highlightRangeMode: ListView.StrictlyEnforceRange
                    preferredHighlightBegin: 0
                    preferredHighlightEnd: 0
                    highlightMoveDuration: 260
                    highlightMoveVelocity: -1
                    maximumFlickVelocity: 4 * width
                }
                Repeater {
                    model: main.narrowShown ? main.destinations.length : 0
                    SectionHost {
                        required property int index
                        objectName: "sectionPage" + sectionIndex
                        sectionIndex: main.pageOf(index)
                        navigator: main
                        onOpenLocations: main.select(1)
                    }
                }
            }
        }
        Loader {
            Layout.fillWidth: true
            active: main.narrowShown
            sourceComponent: HalvexNavigationBar {
                objectName: "bottomBar"
                model: main.destinations.map(d => ({
                    label: d.label,
                    iconSource: "image://icon/screens/main/icons/" + d.icon + "-outline.svg",
                    selectedIconSource: "image://icon/screens/main/icons/" + d.icon + "-filled.svg"
                }))
                badgeIndex: 2
                badgeCount: App.support ? App.support.unread : 0
                currentIndex: main.selectedIndex
                onActivated: index => main.select(index)
            }
        }
    }

    // The status strip sits above the section, which gives up the strip's
    // height: laid over the section, the strip hid the page's title.
    Component {
        id: statusStrip
        ConnectionStatusStrip {
            shown: main.selectedIndex !== 0
            onOpenConnect: main.select(0)
        }
    }

    HalvexScreenStack {
        id: screenStack
        objectName: "screenStack"
        anchors.fill: parent
        Keys.onEscapePressed: main.closeScreen()
    }
}
