// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Halvex

HalvexWindow {
    id: window
    objectName: "mainWindow"
    title: "Halvex"
    width: 1000
    height: 640
    minimumWidth: 360
    minimumHeight: 560
    visible: true

    // Farsi lays the whole window out right to left.
    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    AuthGate {
        anchors.fill: parent
    }
}
