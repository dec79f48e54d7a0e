// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The traffic rules in plain terms: the policy categories of the core with
// their switches, and the user's direct domains (split-tunnel rules) with a
// dialog to add and edit them. "Expert ›" opens the full routing rules.
Flickable {
    id: view
    objectName: "policiesView"

    property var navigator: null
    signal message(string text)

    readonly property PolicyProvider policy: App.policy
    readonly property var split: App.split
    readonly property PolicyCategoryModel categories: policy.categories
    readonly property var domains: split.excludedDomains

    // Changed rules apply at the next connect; a tunnel that is up is
    // reconnected at once.
    function applyBypass() {
        if (reapply.reconnectIfUp())
            view.message(L10n.pick("Переподключаемся, чтобы применить…", "Reconnecting to apply…"))
    }

    function saveDomain(replacing, text) {
        if (text.length === 0)
            return
        if (replacing.length > 0 && text !== replacing)
            split.removeExcludedDomain(replacing)
        split.addExcludedDomain(text)
        applyBypass()
    }

    function removeDomain(domain) {
        split.removeExcludedDomain(domain)
        applyBypass()
    }

    function openExpert() {
        if (navigator)
            navigator.openScreen("qrc:/Halvex/RoutingRulesScreen.qml", { navigator: navigator })
    }

    contentWidth: width
    contentHeight: column.implicitHeight + 16
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar {}

    // After the first frame, once.
    Component.onCompleted: Qt.callLater(() => view.policy.refreshFromUi(false))

    TunnelReapply {
        id: reapply
        tunnel: App.tunnel
    }

    DirectDomainDialog {
        id: dialog
        onSaved: text => view.saveDomain(dialog.replacing, text)
    }

    ColumnLayout {
        id: column
        width: view.width
        spacing: 10

        Rectangle {
            objectName: "trafficRulesCard"
            Layout.fillWidth: true
            implicitHeight: intro.implicitHeight + 24
            radius: 12
            color: Theme.cardColor
            border.width: 1
            border.color: Theme.cardBorder
            clip: true

            Rectangle {
                width: 3
                height: parent.height
                color: Theme.stateGood
            }
            Text {
                id: intro
                x: 15
                y: 12
                width: parent.width - 27
                wrapMode: Text.Wrap
                textFormat: Text.StyledText
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: 13
                text: "<b>" + L10n.pick("Правила трафика. ", "Traffic rules. ") + "</b>"
                      + L10n.pick("Что через VPN, что напрямую, что блокируем. Остальное — авто.",
                                  "What goes via VPN, direct, or blocked. Rest is auto.")
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            Label {
                Layout.fillWidth: true
                text: L10n.pick("Правила", "Rules")
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.bold: true
            }
            HalvexTextButton {
                objectName: "addRuleButton"
                text: L10n.pick("+ правило", "+ rule")
                onClicked: dialog.show("")
            }
            HalvexTextButton {
                objectName: "expertButton"
                text: L10n.pick("Эксперт ›", "Expert ›")
                onClicked: view.openExpert()
            }
        }

        Label {
            objectName: "noRulesText"
            Layout.fillWidth: true
            visible: !view.policy.statusActive && view.categories.count === 0 && view.domains.length === 0
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: L10n.pick("Правил нет. «+ правило» — отправить домен напрямую, мимо VPN.",
                            "No rules yet. “+ rule” sends a domain straight past the VPN.")
            color: Theme.onSurfaceVariant
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }

        Repeater {
            model: view.categories

            PolicyRow {
                id: categoryRow
                required property string code
                required property string name
                required property string description
                required property string effectiveAction
                required property bool inForce
                objectName: "categoryRow_" + code
                Layout.fillWidth: true
                iconName: PolicyPresentation.categoryIcon(code)
                title: name
                subtitle: description
                action: effectiveAction
                HalvexSwitch {
                    id: categorySwitch
                    objectName: "categorySwitch_" + categoryRow.code
                    Accessible.name: categoryRow.title
                    Accessible.description: categoryRow.subtitle
                    checked: categoryRow.inForce
                    onToggled: view.policy.setCategoryEnabledFromUi(categoryRow.code, checked)
                    // A refused switch is not reported here; it just shows the
                    // state the core kept.
                    Connections {
                        target: view.policy
                        function onOperationFailed() {
                            categorySwitch.checked = Qt.binding(() => categoryRow.inForce)
                        }
                    }
                }
            }
        }

        Repeater {
            model: view.domains

            PolicyRow {
                id: domainRow
                required property string modelData
                objectName: "domainRow_" + modelData
                Layout.fillWidth: true
                iconName: "domain"
                title: modelData
                subtitle: L10n.pick("мимо VPN", "bypasses VPN")
                action: "bypass"
                ToolButton {
                    objectName: "editDomain_" + modelData
                    Accessible.name: L10n.editNamedDomain(domainRow.title)
                    onClicked: dialog.show(modelData)
                    contentItem: RoutesIcon { iconName: "edit"; size: 20; color: Theme.onSurfaceVariant }
                }
                ToolButton {
                    objectName: "removeDomain_" + modelData
                    Accessible.name: L10n.removeNamedDomain(domainRow.title)
                    onClicked: view.removeDomain(modelData)
                    contentItem: RoutesIcon { iconName: "delete"; size: 20; color: Theme.onSurfaceVariant }
                }
            }
        }

        RowLayout {
            objectName: "policyLegend"
            Layout.topMargin: 6
            spacing: 14
            Repeater {
                model: [
                    { icon: "globe", text: L10n.pick("через VPN", "via VPN"), tone: Theme.onSurface },
                    { icon: "north-east", text: L10n.pick("напрямую", "direct"), tone: Theme.onSurfaceVariant },
                    { icon: "block", text: L10n.pick("блок", "block"), tone: Theme.errorText }
                ]
                RowLayout {
                    required property var modelData
                    spacing: 4
                    RoutesIcon { iconName: modelData.icon; size: 14; color: modelData.tone }
                    Label {
                        text: modelData.text
                        color: modelData.tone
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                    }
                }
            }
        }
    }
}
