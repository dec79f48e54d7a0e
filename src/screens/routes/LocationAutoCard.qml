// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// "Auto": the server chooses the location. Green edge and check when chosen.
// A screen reader reads it as one choice, selected while it is the location.
ItemDelegate {
    id: card

    property bool selected: false
    signal tapped()

    readonly property string label: L10n.pick("Авто", "Auto")
    readonly property string recommendation: L10n.pick("рекомендуется", "recommended")
    readonly property string hint: L10n.pick("Сами подберём быструю ноду", "We pick the fastest node")

    Accessible.name: label
    Accessible.description: recommendation + L10n.listSeparator + hint
    Accessible.selectable: true
    Accessible.selected: selected

    padding: 14
    // Delegates take no focus by default; these are the list's choices.
    focusPolicy: Qt.StrongFocus
    onClicked: card.tapped()

    background: Rectangle {
        objectName: "autoCardFrame"
        radius: 12
        color: card.selected ? Qt.rgba(Theme.stateGood.r, Theme.stateGood.g, Theme.stateGood.b, 0.06)
                             : Theme.cardColor
        border.width: card.selected ? 1.5 : 1
        border.color: card.selected ? Theme.stateGood : Theme.cardBorder
    }

    contentItem: RowLayout {
        spacing: 12
        RoutesIcon {
            iconName: "globe"
            color: Theme.stateGood
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                spacing: 6
                Label {
                    Accessible.ignored: true
                    text: card.label
                    color: Theme.onSurface
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    font.bold: true
                }
                Label {
                    Accessible.ignored: true
                    text: "· " + card.recommendation
                    color: Theme.stateGoodText
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                }
            }
            Label {
                Layout.fillWidth: true
                Accessible.ignored: true
                text: card.hint
                color: Theme.onSurfaceVariant
                font.family: Theme.fontFamily
                font.pixelSize: 13
                elide: Text.ElideRight
            }
        }
        RoutesIcon {
            objectName: "autoCardCheck"
            visible: card.selected
            iconName: "check"
            color: Theme.stateGood
        }
    }
}
