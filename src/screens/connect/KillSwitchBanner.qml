// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
// Qualified, so that its controls do not replace the style's own.
import QtQuick.Controls.Material as M
import QtQuick.Layouts
import Halvex

// Shown while the kill switch blocks traffic because the tunnel is down:
// an explanation and a confirmed way to turn the kill switch off.
Rectangle {
    id: banner
    objectName: "killSwitchBanner"

    readonly property var tunnel: App.tunnel
    readonly property color amber: "#FFC107"

    visible: tunnel.killSwitch && (tunnel.state === TunnelState.Disconnected
                                   || tunnel.state === TunnelState.Disconnecting
                                   || tunnel.state === TunnelState.Error)
    implicitHeight: visible ? content.implicitHeight + 20 : 0
    radius: 12
    color: Qt.rgba(1, 0.757, 0.027, 0.12)
    border.color: Qt.rgba(1, 0.757, 0.027, 0.4)

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 10
        spacing: 4
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            HalvexIcon { iconName: "shield"; color: "#FF8F00" }
            Label {
                Layout.fillWidth: true
                text: L10n.killSwitchActiveBanner
                wrapMode: Text.Wrap
            }
        }
        // Side by side where they fit, else one above the other: a narrow
        // window cannot hold both in every language.
        GridLayout {
            Layout.alignment: Qt.AlignRight
            columns: explainButton.implicitWidth + disableButton.implicitWidth + columnSpacing <= content.width ? 2 : 1
            rowSpacing: 0
            HalvexTextButton {
                id: explainButton
                objectName: "killSwitchExplain"
                Layout.alignment: Qt.AlignRight
                text: L10n.whatDoesItMean
                onClicked: explainDialog.open()
            }
            HalvexTextButton {
                id: disableButton
                objectName: "killSwitchDisableTemporarily"
                Layout.alignment: Qt.AlignRight
                text: L10n.killSwitchTemporaryDisable
                foreground: Theme.errorText
                onClicked: confirmDialog.open()
            }
        }
    }

    PopupOnDemand {
        id: explainDialog
        parentItem: banner
        popup: Component {
            Dialog {
                id: explainDialogPopup
                objectName: "killSwitchExplainDialog"
                parent: Overlay.overlay
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                modal: true
                title: L10n.killSwitchExplainTitle
                contentItem: Label {
                    text: L10n.killSwitchExplainBody
                    wrapMode: Text.Wrap
                }
                footer: DialogButtonBox {
                    Button {
                        text: L10n.cancel
                        flat: true
                        onClicked: explainDialogPopup.close()
                    }
                    Button {
                        text: L10n.killSwitchTemporaryDisable
                        flat: true
                        onClicked: {
                            explainDialogPopup.close()
                            confirmDialog.open()
                        }
                    }
                }
            }
        }
    }

    PopupOnDemand {
        id: confirmDialog
        parentItem: banner
        popup: Component {
            Dialog {
                id: confirmDialogPopup
                objectName: "killSwitchConfirmDialog"
                parent: Overlay.overlay
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                modal: true
                title: L10n.killSwitchTemporaryDisable
                contentItem: Label {
                    text: L10n.killSwitchTemporaryDisableConfirm
                    wrapMode: Text.Wrap
                }
                footer: DialogButtonBox {
                    Button {
                        text: L10n.cancel
                        flat: true
                        onClicked: confirmDialogPopup.reject()
                    }
                    Button {
                        objectName: "killSwitchConfirmDisable"
                        text: L10n.killSwitchDisable
                        highlighted: true
                        M.Material.accent: Theme.errorFill
                        onClicked: {
                            confirmDialogPopup.accept()
                            banner.tunnel.setKillSwitchFromUi(false)
                        }
                    }
                }
            }
        }
    }
}
