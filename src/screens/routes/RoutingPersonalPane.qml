// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The user's own domain rules: a domain with an action to add, and the
// list with a delete button per rule. The chosen action stays after adding.
Item {
    id: pane
    objectName: "routingPersonalPane"

    property PolicyProvider policy
    property RoutingTexts texts
    readonly property var actions: ["bypass", "tunnel", "block"]

    signal addRequested(string domain, string action)

    function add() {
        pane.addRequested(field.text, pane.actions[actionBox.currentIndex])
    }
    function clearField() {
        field.clear()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            HalvexTextField {
                id: field
                objectName: "personalDomainField"
                Layout.fillWidth: true
                placeholderText: pane.texts.domainHint
                // Named by what it takes, not by the sample inside it.
                Accessible.name: L10n.domainLabel
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                onAccepted: pane.add()
            }
            ComboBox {
                id: actionBox
                objectName: "personalActionBox"
                Accessible.name: L10n.routingRuleAction
                model: pane.actions
                currentIndex: 0
            }
            ToolButton {
                objectName: "personalAddButton"
                ToolTip.visible: hovered
                ToolTip.text: pane.texts.add
                Accessible.name: L10n.addRoutingRule
                contentItem: RoutesIcon { iconName: "add"; color: Theme.primary }
                onClicked: pane.add()
            }
        }

        Label {
            objectName: "noPersonalText"
            Layout.fillWidth: true
            Layout.topMargin: 16
            visible: pane.policy.personalRules.count === 0
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: pane.texts.noPersonal
            color: Theme.onSurfaceVariant
            font.family: Theme.fontFamily
        }

        ListView {
            id: list
            objectName: "personalList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: pane.policy.personalRules
            ScrollBar.vertical: ScrollBar {}

            delegate: ColumnLayout {
                id: row
                required property string domain
                required property string action
                required property int index
                objectName: "personalRule_" + domain
                width: list.width
                spacing: 0
                HalvexDivider { Layout.fillWidth: true; visible: row.index > 0 }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Label {
                        Layout.fillWidth: true
                        text: row.domain
                        color: Theme.onSurface
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        elide: Text.ElideRight
                    }
                    ActionChip { action: row.action }
                    ToolButton {
                        objectName: "removePersonal_" + row.domain
                        // Says which rule it removes.
                        Accessible.name: L10n.removeNamedRule(row.domain)
                        contentItem: RoutesIcon { iconName: "delete"; size: 20; color: Theme.onSurfaceVariant }
                        onClicked: pane.policy.removePersonalRuleFromUi(row.domain)
                    }
                }
            }
        }
    }
}
