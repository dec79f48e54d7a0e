// SPDX-License-Identifier: MIT
import QtQuick
import Halvex

// A measured round trip: "42 ms" tinted by speed, or "n/a" in the neutral
// text colour for a failed test.
Rectangle {
    id: chip

    property int milliseconds: -1
    readonly property int grade: LocationPresentation.pingGrade(milliseconds)
    readonly property color tone: grade === LocationPresentation.Good ? Theme.stateGood
                                  : grade === LocationPresentation.Fair ? Theme.stateFair
                                  : grade === LocationPresentation.Poor ? Theme.statePoor
                                  : Theme.onSurfaceVariant
    readonly property color toneText: grade === LocationPresentation.Good ? Theme.stateGoodText
                                      : grade === LocationPresentation.Fair ? Theme.stateFairText
                                      : grade === LocationPresentation.Poor ? Theme.statePoorText
                                      : Theme.onSurfaceVariant
    readonly property string text: LocationPresentation.pingText(milliseconds, L10n.languageCode === "ru")

    implicitWidth: label.implicitWidth + 14
    implicitHeight: label.implicitHeight + 4
    radius: height / 2
    color: Qt.rgba(tone.r, tone.g, tone.b, 0.1)
    border.width: 1
    border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.35)

    Text {
        id: label
        anchors.centerIn: parent
        text: chip.text
        color: chip.toneText
        font.family: Theme.fontFamily
        font.pixelSize: 11
        font.weight: Font.DemiBold
    }
}
