// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The account section of the main screen: who is signed in, the account
// number to quote to support, the entries to the account's other screens,
// the sign-in methods and the actions card. Empty while signed out; it
// follows every change of the account holder.
SectionPage {
    id: page
    objectName: "accountScreen"
    // A screen reader names the page it enters by its section.
    Accessible.name: L10n.tabAccount


    readonly property var account: App.account
    readonly property bool signedIn: account.signedIn
    readonly property var me: account.me
    readonly property bool hasProfile: me !== undefined && me !== null
    readonly property string accountNumber: hasProfile ? me.accountNumber : ""
    readonly property int unread: App.support ? App.support.unread : 0

    background: Rectangle { color: Theme.windowBackground }

    // Screens are named by file and compiled when first opened.
    function open(file, properties) {
        if (navigator)
            return navigator.openScreen(Qt.resolvedUrl(file), properties || {})
        return null
    }
    function openTickets() {
        const tickets = open("SupportTicketsScreen.qml")
        // Back from the list: the unread count may have dropped.
        if (tickets)
            tickets.dismissed.connect(() => { if (App.support) App.support.refreshFromUi() })
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        visible: page.signedIn
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(720, scroller.width - 32)
            x: (scroller.width - width) / 2
            y: 24
            spacing: 12

            Label {
                objectName: "accountTitle"
                text: L10n.account
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: 24
                font.weight: Font.DemiBold
            }

            // Profile header.
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                spacing: 16
                Rectangle {
                    width: 56
                    height: 56
                    radius: 28
                    color: Theme.primaryContainer
                    HalvexIcon {
                        anchors.centerIn: parent
                        folder: "screens/account/icons"
                        iconName: "person"
                        size: 32
                        color: Theme.onPrimaryContainer
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    Label {
                        objectName: "accountNameLine"
                        Layout.fillWidth: true
                        text: AccountProfileText.nameLine(page.me, L10n.languageCode)
                        elide: Text.ElideRight
                        color: Theme.onSurface
                        font.family: Theme.fontFamily
                        font.pixelSize: 18
                        font.weight: Font.DemiBold
                    }
                    RowLayout {
                        spacing: 8
                        Rectangle {
                            implicitWidth: planText.implicitWidth + 16
                            implicitHeight: planText.implicitHeight + 6
                            radius: height / 2
                            color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.12)
                            Label {
                                id: planText
                                objectName: "accountPlan"
                                anchors.centerIn: parent
                                text: page.hasProfile ? page.me.plan : "—"
                                color: Theme.primaryText
                                font.family: Theme.fontFamily
                                font.pixelSize: 12
                                font.weight: Font.Medium
                            }
                        }
                        Label {
                            objectName: "accountDeviceCount"
                            text: L10n.deviceCountLabel(page.hasProfile ? page.me.deviceCount : 0)
                            color: Theme.onSurfaceVariant
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                        }
                    }
                }
            }

            // Account number.
            SectionHeading {
                visible: page.accountNumber.length > 0
                text: L10n.accountIdTitle
            }
            HalvexCard {
                objectName: "accountNumberCard"
                Layout.fillWidth: true
                visible: page.accountNumber.length > 0
                RowLayout {
                    width: parent.width
                    spacing: 8
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.margins: 16
                        spacing: 4
                        TextEdit {
                            objectName: "accountNumber"
                            Layout.fillWidth: true
                            text: page.accountNumber
                            readOnly: true
                            selectByMouse: true
                            color: Theme.onSurface
                            selectionColor: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.35)
                            font.family: "monospace"
                            font.pixelSize: 18
                        }
                        Label {
                            Layout.fillWidth: true
                            text: L10n.accountIdHint
                            wrapMode: Text.Wrap
                            color: Theme.onSurfaceVariant
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                        }
                    }
                    ToolButton {
                        objectName: "accountNumberCopy"
                        Layout.rightMargin: 8
                        icon.source: "image://icon/screens/account/icons/copy.svg"
                        icon.color: Theme.onSurfaceVariant
                        ToolTip.visible: hovered
                        ToolTip.text: L10n.copy
                        Accessible.name: L10n.copyAccountId
                        onClicked: {
                            Clipboard.setText(page.accountNumber)
                            snackbar.timeout = 2000
                            snackbar.show(L10n.copied)
                        }
                    }
                }
            }

            SectionHeading { text: L10n.subscription }
            HalvexCard {
                Layout.fillWidth: true
                ColumnLayout {
                    width: parent.width
                    spacing: 0
                    AccountTile {
                        objectName: "accountManageSubscription"
                        iconName: "card"
                        title: L10n.manageSubscription
                        subtitle: L10n.manageSubscriptionDesc
                        chevron: true
                        onClicked: page.open("SubscriptionScreen.qml")
                    }
                    HalvexDivider { Layout.fillWidth: true }
                    AccountTile {
                        objectName: "accountReferral"
                        iconName: "gift"
                        title: L10n.referralTitle
                        subtitle: L10n.referralTileSubtitle
                        chevron: true
                        onClicked: page.open("ReferralScreen.qml")
                    }
                    HalvexDivider { Layout.fillWidth: true }
                    AccountTile {
                        objectName: "accountReferralStats"
                        iconName: "gift"
                        title: L10n.referralStatsTitle
                        subtitle: L10n.referralStatsTileSubtitle
                        chevron: true
                        onClicked: page.open("ReferralStatsScreen.qml")
                    }
                }
            }

            HalvexCard {
                Layout.fillWidth: true
                Layout.topMargin: 12
                ColumnLayout {
                    width: parent.width
                    spacing: 0
                    AccountTile {
                        objectName: "accountUsage"
                        iconName: "usage"
                        title: L10n.statsTitle
                        subtitle: L10n.statsTileDesc
                        chevron: true
                        onClicked: page.open("StatsScreen.qml")
                    }
                    HalvexDivider { Layout.fillWidth: true }
                    AccountTile {
                        objectName: "accountDevices"
                        iconName: "devices"
                        title: L10n.myDevices
                        subtitle: L10n.myDevicesDesc
                        chevron: true
                        onClicked: page.open("DevicesScreen.qml")
                    }
                    HalvexDivider { Layout.fillWidth: true }
                    AccountTile {
                        objectName: "accountSessions"
                        iconName: "key"
                        title: L10n.mySessions
                        subtitle: L10n.mySessionsDesc
                        chevron: true
                        // The sessions screen opens the QR scanner on the same stack.
                        onClicked: page.open("SessionsScreen.qml", { navigator: page.navigator })
                    }
                    HalvexDivider { Layout.fillWidth: true }
                    AccountTile {
                        objectName: "accountSupport"
                        iconName: "support"
                        title: L10n.support
                        subtitle: L10n.supportDesc
                        chevron: true
                        onClicked: page.open("SupportScreen.qml")
                    }
                    HalvexDivider { Layout.fillWidth: true }
                    AccountTile {
                        objectName: "accountTickets"
                        iconName: "inbox"
                        title: L10n.myTickets
                        subtitle: L10n.myTicketsDesc
                        chevron: true
                        onClicked: page.openTickets()
                        Accessible.description: page.unread > 0 ? subtitle + ". " + L10n.unreadReplies(page.unread)
                                                                : subtitle
                        CountBadge {
                            objectName: "accountTicketsBadge"
                            count: page.unread
                        }
                    }
                }
            }

            // Sign-in methods, once the profile shows at least one.
            SectionHeading {
                visible: methodsCard.visible
                text: L10n.signInMethods
            }
            HalvexCard {
                id: methodsCard
                Layout.fillWidth: true
                visible: AccountProfileText.hasMethod(page.me)
                AccountTile {
                    objectName: "accountAuthMethods"
                    width: parent.width
                    iconName: "key"
                    title: L10n.signInMethodsManage
                    subtitle: AccountProfileText.summary(page.me, L10n.languageCode)
                    chevron: true
                    onClicked: page.open("AuthMethodsScreen.qml")
                }
            }

            AccountActionsCard {
                Layout.fillWidth: true
                Layout.topMargin: 12
                account: page.account
                onMessage: (text, timeout) => {
                    snackbar.timeout = timeout
                    snackbar.show(text)
                }
            }
        }
    }

    component SectionHeading: Label {
        Layout.fillWidth: true
        Layout.topMargin: 12
        Layout.leftMargin: 4
        color: Theme.onSurfaceVariant
        font.family: Theme.fontFamily
        font.pixelSize: 14
        font.weight: Font.DemiBold
    }

    HalvexSnackbar {
        id: snackbar
        objectName: "accountSnackbar"
    }
}
