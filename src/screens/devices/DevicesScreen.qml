// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The machines registered to the account. Loads on opening and when pulled
// down; a failed load shows its text; removing asks first, then reports and
// reloads.
SupportPage {
    id: page
    objectName: "devicesScreen"

    title: L10n.myDevices

    function displayName(name) {
        return name.length > 0 ? name : L10n.deviceUnknown
    }

    function askRemove(deviceId, name) {
        removeDialog.deviceId = deviceId
        removeDialog.body = L10n.deviceRevokeBody(displayName(name))
        removeDialog.open()
    }

    DevicesController {
        id: devices
        account: App.account
        onRemoveFinished: ok => snackbar.show(ok ? L10n.deviceRevokeSuccess : L10n.deviceRevokeFailed)
    }
    Component.onCompleted: devices.reload()

    BusyIndicator {
        objectName: "devicesLoading"
        anchors.centerIn: parent
        running: devices.loading && !devices.loaded
        visible: running
    }

    ListView {
        id: list
        objectName: "devicesList"
        anchors.fill: parent
        anchors.margins: 16
        visible: devices.loaded
        spacing: 8
        model: devices.failed ? null : devices.devices
        boundsBehavior: Flickable.DragOverBounds
        flickableDirection: Flickable.VerticalFlick
        clip: true

        delegate: AccountListCard {
            required property string deviceId
            required property string name
            required property date lastSeen
            required property int index
            objectName: "deviceRow" + index
            width: list.width
            iconName: "devices"
            title: page.displayName(name)
            line1: TicketAgeText.of(lastSeen)
            actionIcon: "delete"
            actionTip: L10n.deviceRevokeConfirm
            actionName: L10n.removeNamedDevice(title)
            actionObjectName: "deviceRemove" + index
            onActionRequested: page.askRemove(deviceId, name)
        }
    }

    AccountListMessage {
        objectName: "devicesError"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        visible: devices.loaded && devices.failed
        iconName: "error"
        iconColor: Theme.error
        text: devices.errorText
        textObjectName: "devicesErrorText"
    }

    AccountListMessage {
        objectName: "devicesEmptyView"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        visible: devices.loaded && !devices.failed && devices.devices.count === 0
        text: L10n.deviceNone
        textObjectName: "devicesEmptyText"
    }

    PullToReload {
        flickable: list
        busy: devices.loading && devices.loaded
        onReloadRequested: devices.reload()
    }

    ConfirmDialog {
        id: removeDialog
        objectName: "deviceRemoveDialog"
        namePrefix: "deviceRemove"
        property string deviceId
        title: L10n.deviceRevokeTitle
        confirmText: L10n.deviceRevokeConfirm
        onConfirmed: devices.remove(deviceId)
    }

    HalvexSnackbar {
        id: snackbar
        objectName: "devicesSnackbar"
    }
}
