// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
// Qualified, so that its controls do not replace the style's own.
import QtQuick.Controls.Material as M
import QtQuick.Layouts
import Halvex

// Asks the user to approve another device's QR sign-in. Approving passes the
// local-authentication check first, then sends the approval; `finished`
// follows once: true when the server took the approval, false when it
// failed or the user cancelled. The screen then closes itself.
Page {
    id: screen
    objectName: "qrApproveConfirmScreen"

    // The screen that opened this one: `closeScreen()`.
    property var navigator: null
    property string nonce
    // The request came from a link opened outside the client, not from a
    // code the user scanned.
    property bool fromOutside: false
    property bool busy: false
    property bool done: false
    property int request: -1

    signal finished(bool approved)

    function finish(approved) {
        if (done)
            return
        done = true
        finished(approved)
        if (navigator)
            navigator.closeScreen()
    }

    function approve() {
        if (busy || done)
            return
        gate.run(L10n.qrApproveLoginTitle)
    }

    function cancel() {
        if (!busy)
            finish(false)
    }

    Component.onDestruction: {
        if (!done) {
            done = true
            finished(false)
        }
    }

    LocalAuthGate {
        id: gate
        onFinished: allowed => {
            if (!allowed || screen.done)
                return
            screen.busy = true
            screen.request = App.account.approveQrLoginFromUi(screen.nonce)
        }
    }

    Connections {
        target: App.account
        function onQrLoginApprovalFinished(request, approved) {
            if (request === screen.request)
                screen.finish(approved)
        }
    }

    background: Rectangle { color: Theme.windowBackground }

    header: HalvexTitleBar {
        title: L10n.qrApproveLoginTitle
        leading: ToolButton {
            objectName: "qrApproveBack"
            Accessible.name: L10n.backButton
            enabled: !screen.busy
            contentItem: HalvexIcon {
                folder: "screens/qr/icons"
                iconName: "back"
                color: Theme.titleBarForeground
                mirror: screen.mirrored
            }
            onClicked: screen.cancel()
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            y: 24
            x: (parent.width - width) / 2
            width: Math.min(parent.width - 48, 400)
            spacing: 16

            HalvexIcon {
                Layout.alignment: Qt.AlignHCenter
                folder: "screens/qr/icons"
                iconName: "shield"
                size: 72
                color: Theme.primary
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: L10n.qrApproveLoginTitle
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: 22
                font.weight: Font.Bold
            }
            Label {
                objectName: "qrApproveBody"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: L10n.qrApproveLoginBody
                color: Theme.onSurfaceVariant
                font.family: Theme.fontFamily
                font.pixelSize: 15
            }
            Label {
                objectName: "qrApproveFromOutside"
                visible: screen.fromOutside
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: L10n.pick("Этот запрос пришёл из ссылки, открытой вне Halvex, а не из отсканированного кода. Одобряйте, только если вход начали вы сами.",
                                "This request came from a link opened outside Halvex, not from a code you scanned. Approve it only if you started this sign-in yourself.")
                color: Theme.error
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }
            HalvexCard {
                Layout.fillWidth: true
                padding: 14
                RowLayout {
                    anchors.fill: parent
                    spacing: 12
                    HalvexIcon {
                        Layout.alignment: Qt.AlignTop
                        folder: "screens/qr/icons"
                        iconName: "info"
                        size: 22
                        color: Theme.onSurfaceVariant
                    }
                    Label {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: L10n.qrApproveNonceHint
                        color: Theme.onSurface
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                    }
                }
            }
            HalvexFilledButton {
                id: approveButton
                objectName: "qrApproveConfirm"
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: L10n.qrApproveLoginConfirm
                onClicked: screen.approve()
                contentItem: Item {
                    implicitWidth: approveRow.implicitWidth
                    implicitHeight: approveRow.implicitHeight
                    Row {
                        id: approveRow
                        anchors.centerIn: parent
                        spacing: 8
                        Item {
                            width: 20
                            height: 20
                            anchors.verticalCenter: parent.verticalCenter
                            HalvexIcon {
                                objectName: "qrApproveCheck"
                                visible: !screen.busy
                                folder: "screens/qr/icons"
                                iconName: "check"
                                size: 20
                                color: Theme.filledButtonForeground
                            }
                            BusyIndicator {
                                objectName: "qrApproveProgress"
                                visible: screen.busy
                                running: visible
                                anchors.fill: parent
                                padding: 0
                                M.Material.accent: Theme.filledButtonForeground
                            }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: approveButton.text
                            font: approveButton.font
                            color: Theme.filledButtonForeground
                        }
                    }
                }
            }
            HalvexTextButton {
                objectName: "qrApproveCancel"
                Layout.alignment: Qt.AlignHCenter
                text: L10n.cancel
                onClicked: screen.cancel()
            }
        }
    }
}
