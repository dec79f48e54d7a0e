// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The PIN entry shown while the app lock is engaged.
Page {
    id: entry
    objectName: "pinEntry"

    readonly property var lock: App.lock
    property bool rejected: false

    Connections {
        target: entry.lock
        function onPinRejected() {
            entry.rejected = true
            pinField.clear()
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 300)
        spacing: 14

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: L10n.lockEnterPin
            font.pixelSize: 20
        }
        HalvexTextField {
            id: pinField
            objectName: "pin-field"
            Layout.fillWidth: true
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhDigitsOnly
            maximumLength: 6
            focus: true
            onTextChanged: entry.rejected = false
            onAccepted: entry.lock.unlockWithPinFromUi(text)
        }
        Label {
            objectName: "pin-error"
            visible: entry.rejected
            text: L10n.lockWrongPin
            color: Theme.error
        }
    }
}
