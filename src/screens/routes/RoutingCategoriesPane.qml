// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The policy categories with their rule counts, switches and overrides.
// Pulling the list down has the core fetch its bundle again.
Item {
    id: pane
    objectName: "routingCategoriesPane"

    property PolicyProvider policy
    property RoutingTexts texts
    readonly property PolicyCategoryModel categories: policy.categories

    signal toggled(string code, bool on)

    // A refused switch goes back to the state the core kept.
    function showKeptState(code) {
        keptStateShown(code)
    }
    signal keptStateShown(string code)

    BusyIndicator {
        objectName: "categoriesLoading"
        anchors.centerIn: parent
        visible: pane.policy.loading && pane.categories.count === 0
        running: visible
    }

    Label {
        objectName: "noCategoriesText"
        anchors.centerIn: parent
        width: parent.width - 32
        visible: !pane.policy.loading && pane.categories.count === 0
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: pane.texts.noCategories
        color: Theme.onSurfaceVariant
        font.family: Theme.fontFamily
    }

    ListView {
        id: list
        objectName: "categoriesList"
        anchors.fill: parent
        visible: pane.categories.count > 0
        clip: true
        model: pane.categories
        ScrollBar.vertical: ScrollBar {}
        onDragEnded: if (contentY < originY - 64) pane.policy.refreshFromUi(true)

        delegate: ColumnLayout {
            id: row
            required property string code
            required property string name
            required property string description
            required property string defaultAction
            required property real ruleCount
            required property bool hasOverride
            required property bool inForce
            required property int index
            objectName: "categoryEntry_" + code
            readonly property string categoryName: name.length > 0 ? name : code
            width: list.width
            spacing: 0

            HalvexDivider { Layout.fillWidth: true; visible: row.index > 0 }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                spacing: 8

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    RowLayout {
                        spacing: 8
                        Label {
                            text: row.categoryName
                            color: Theme.onSurface
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                        ActionChip { action: row.defaultAction }
                    }
                    Label {
                        Layout.fillWidth: true
                        visible: row.description.length > 0
                        text: row.description
                        color: Theme.onSurfaceVariant
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                    }
                    Label {
                        objectName: "categoryRules_" + row.code
                        text: pane.texts.rules(row.ruleCount)
                        color: Theme.onSurfaceVariant
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                    }
                    HalvexTextButton {
                        id: clearButton
                        objectName: "clearOverride_" + row.code
                        // Says which category's override it clears.
                        Accessible.name: L10n.clearNamedOverride(row.categoryName)
                        visible: row.hasOverride
                        leftPadding: 0
                        text: pane.texts.clearOverride
                        onClicked: pane.policy.clearCategoryOverrideFromUi(row.code)
                        contentItem: RowLayout {
                            spacing: 4
                            RoutesIcon { iconName: "replay"; size: 16; color: Theme.textButtonForeground }
                            Text {
                                text: clearButton.text
                                font: clearButton.font
                                color: Theme.textButtonForeground
                            }
                        }
                    }
                }
                HalvexSwitch {
                    id: categoryToggle
                    objectName: "categoryToggle_" + row.code
                    Accessible.name: row.categoryName
                    Accessible.description: row.description
                    checked: row.inForce
                    onToggled: pane.toggled(row.code, checked)
                    Connections {
                        target: pane
                        function onKeptStateShown(code) {
                            if (code === row.code)
                                categoryToggle.checked = Qt.binding(() => row.inForce)
                        }
                    }
                }
            }
        }
    }
}
