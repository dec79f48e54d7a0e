// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import Halvex

// Chooses what the window shows. Until the account holder arrives the
// window goes straight to the connect screen once the tunnel holder has
// loaded its settings.
Item {
    id: gate
    objectName: "authGate"

    ConnectScreen {
        anchors.fill: parent
    }
}
