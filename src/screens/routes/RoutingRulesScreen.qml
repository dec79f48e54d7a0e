// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The full routing policy: how many rules are in force, why the policy is
// not active, the categories with their overrides and the personal domain
// rules. While it is open the policy status is polled quickly; closing it
// stops the polling until it is opened again.
Page {
    id: screen
    objectName: "routingRulesScreen"

    // The main screen, which opened this one.
    property var navigator: null

    readonly property PolicyProvider policy: App.policy

    background: Rectangle { color: Theme.windowBackground }

    Component.onCompleted: {
        policy.refreshFromUi(false)
        policy.startPolling()
    }
    Component.onDestruction: policy.stopPolling()

    RoutingTexts { id: routingTexts }

    PolicyRequests {
        id: requests
        policy: screen.policy
        onToggleFailed: (code, error) => {
            categoriesPane.showKeptState(code)
            snackbar.show(routingTexts.toggleFailed + ": " + error)
        }
        onAddFailed: code => snackbar.show(routingTexts.addFailed(code))
        onPersonalRuleAdded: personalPane.clearField()
    }

    HalvexSnackbar {
        id: snackbar
        objectName: "routingSnackbar"
    }

    header: ColumnLayout {
        spacing: 0
        HalvexTitleBar {
            Layout.fillWidth: true
            title: routingTexts.title
            leading: ToolButton {
                objectName: "routingRulesBack"
                Accessible.name: L10n.backButton
                contentItem: RoutesIcon { iconName: "back"; color: Theme.titleBarForeground; mirror: screen.mirrored }
                onClicked: screen.navigator.closeScreen()
            }
            actions: ToolButton {
                objectName: "routingRulesRefresh"
                ToolTip.visible: hovered
                ToolTip.text: routingTexts.refresh
                Accessible.name: routingTexts.refresh
                contentItem: RoutesIcon { iconName: "refresh"; color: Theme.titleBarForeground }
                onClicked: screen.policy.refreshFromUi(true)
            }
        }
        TabBar {
            id: tabs
            objectName: "routingTabs"
            Layout.fillWidth: true
            TabButton { objectName: "categoriesTab"; text: routingTexts.categoriesTab }
            TabButton { objectName: "personalTab"; text: routingTexts.personalTab }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        HalvexCard {
            objectName: "rulesCounter"
            Layout.fillWidth: true
            padding: 14
            RowLayout {
                width: parent.width
                spacing: 12
                RoutesIcon { iconName: "shield"; size: 28; color: Theme.stateGood }
                Label {
                    objectName: "rulesCounterValue"
                    text: String(screen.policy.totalActiveRules)
                    color: Theme.onSurface
                    font.family: Theme.fontFamily
                    font.pixelSize: 30
                    font.bold: true
                }
                Label {
                    Layout.fillWidth: true
                    text: routingTexts.counterLabel
                    color: Theme.onSurfaceVariant
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }
            }
        }

        Rectangle {
            objectName: "policyReasonBanner"
            Layout.fillWidth: true
            visible: !screen.policy.statusActive
            implicitHeight: reasonText.implicitHeight + 20
            radius: 10
            color: Qt.rgba(Theme.stateFair.r, Theme.stateFair.g, Theme.stateFair.b, 0.12)
            border.width: 1
            border.color: Qt.rgba(Theme.stateFair.r, Theme.stateFair.g, Theme.stateFair.b, 0.4)
            Text {
                id: reasonText
                objectName: "policyReasonText"
                textFormat: Text.PlainText
                x: 12
                y: 10
                width: parent.width - 24
                wrapMode: Text.Wrap
                text: routingTexts.reason(screen.policy.statusReason)
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
        }

        Rectangle {
            objectName: "policyErrorBanner"
            Layout.fillWidth: true
            visible: screen.policy.lastError.length > 0
            implicitHeight: errorText.implicitHeight + 20
            radius: 10
            color: Theme.errorFill
            Text {
                id: errorText
                objectName: "policyErrorText"
                textFormat: Text.PlainText
                x: 12
                y: 10
                width: parent.width - 24
                wrapMode: Text.Wrap
                text: screen.policy.lastError
                color: Theme.onError
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabs.currentIndex

            RoutingCategoriesPane {
                id: categoriesPane
                policy: screen.policy
                texts: routingTexts
                onToggled: (code, on) => requests.setCategoryEnabled(code, on)
            }
            RoutingPersonalPane {
                id: personalPane
                policy: screen.policy
                texts: routingTexts
                onAddRequested: (domain, action) => requests.addPersonalRule(domain, action)
            }
        }
    }
}
