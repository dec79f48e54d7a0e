// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls

// Chooses what the window shows: progress, sign-in, lock or the main screen.
Item {
    id: gate
    objectName: "authGate"

    ProgressPage {
        anchors.fill: parent
    }
}
