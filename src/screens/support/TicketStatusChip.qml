// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import Halvex

// A ticket's status as a rounded label in its colour on a 12 % tint.
Rectangle {
    id: chip

    property string status
    // Whether a screen reader reads the label; off where a row that holds
    // the chip says the status itself.
    property bool spoken: true

    readonly property color tint: status === "open" ? Theme.primary
                                  : status === "pending" ? Theme.tertiary
                                  : status === "resolved" ? Theme.secondary
                                  : Theme.onSurfaceVariant
    readonly property color tintText: status === "open" ? Theme.primaryText
                                      : status === "pending" ? Theme.tertiaryText
                                      : status === "resolved" ? Theme.secondaryText
                                      : Theme.onSurfaceVariant
    readonly property string label: status === "open" ? L10n.ticketStatusOpen
                                    : status === "pending" ? L10n.ticketStatusPending
                                    : status === "resolved" ? L10n.ticketStatusResolved
                                    : status === "closed" ? L10n.ticketStatusClosed
                                    : status

    implicitWidth: text.implicitWidth + 16
    implicitHeight: text.implicitHeight + 6
    radius: height / 2
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.12)

    Label {
        id: text
        objectName: "ticketStatusLabel"
        Accessible.ignored: !chip.spoken
        anchors.centerIn: parent
        text: chip.label
        color: chip.tintText
        font.family: Theme.fontFamily
        font.pixelSize: 12
        font.weight: Font.Medium
    }
}
