// SPDX-License-Identifier: MIT
import QtQuick
import Halvex

// A server's quality score as a dot 8 across: green, amber or red.
Rectangle {
    property int score: 0
    readonly property int grade: LocationPresentation.scoreGrade(score)

    width: 8
    height: 8
    radius: 4
    color: grade === LocationPresentation.Good ? Theme.stateGood
           : grade === LocationPresentation.Fair ? Theme.stateFair
           : Theme.statePoor
}
