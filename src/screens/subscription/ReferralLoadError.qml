// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The referral screens' failed load: a cloud-off icon, the message and
// "Retry".
ColumnLayout {
    id: view
    objectName: "referralLoadError"

    signal retry()

    spacing: 12

    HalvexIcon {
        Layout.alignment: Qt.AlignHCenter
        folder: "screens/subscription/icons"
        iconName: "cloud-off"
        size: 48
        color: Theme.onSurfaceVariant
    }
    Label {
        objectName: "referralLoadErrorText"
        Layout.alignment: Qt.AlignHCenter
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: L10n.referralLoadError
        color: Theme.onSurfaceVariant
        font.family: Theme.fontFamily
        font.pixelSize: 15
    }
    HalvexOutlinedButton {
        objectName: "referralRetry"
        Layout.alignment: Qt.AlignHCenter
        text: L10n.referralRetry
        onClicked: view.retry()
    }
}
