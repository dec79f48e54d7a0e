// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import Halvex

// Where a row's traffic goes: through the VPN, blocked, or direct (any
// action the client does not know reads as direct).
Rectangle {
    id: chip

    property string action: "bypass"
    readonly property bool ru: L10n.languageCode === "ru"
    readonly property color tone: action === "tunnel" ? Theme.stateGood
                                  : action === "block" ? Theme.error
                                  : Theme.onSurface
    readonly property color toneText: action === "tunnel" ? Theme.stateGoodText
                                      : action === "block" ? Theme.errorText
                                      : Theme.onSurface
    readonly property string text: action === "tunnel" ? L10n.pick("через VPN", "VPN")
                                   : action === "block" ? L10n.pick("блок", "block")
                                   : L10n.pick("напрямую", "direct")

    implicitWidth: row.implicitWidth + 14
    implicitHeight: row.implicitHeight + 6
    radius: height / 2
    color: Qt.rgba(tone.r, tone.g, tone.b, 0.08)
    border.width: 1
    border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.4)

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 4
        RoutesIcon {
            iconName: chip.action === "tunnel" ? "globe" : chip.action === "block" ? "block" : "north-east"
            size: 12
            color: chip.tone
        }
        Text {
            objectName: "verdictText"
            text: chip.text
            color: chip.toneText
            font.family: Theme.fontFamily
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
    }
}
