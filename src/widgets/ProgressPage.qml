// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls

// A blank page with a centred progress indicator.
Page {
    objectName: "progressPage"

    BusyIndicator {
        objectName: "progressIndicator"
        anchors.centerIn: parent
        running: true
    }
}
