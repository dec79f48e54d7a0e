// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Halvex

// One answer of a wizard question: a flat outlined card with a radio mark,
// the text and an optional muted hint. The outline is thicker and in the
// primary colour while it is the chosen answer. A radio button to a screen
// reader (the label its name, the hint its description), checked while
// chosen: the controller decides, a click only asks.
T.RadioButton {
    id: tile

    property string label
    property string hint
    property bool chosen: false

    autoExclusive: false
    checked: chosen
    onToggled: checked = Qt.binding(() => tile.chosen)
    Accessible.name: label
    Accessible.description: hint

    padding: 14
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    hoverEnabled: true

    background: Rectangle {
        radius: 12
        color: tile.hovered ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.05) : "transparent"
        border.width: tile.chosen ? 1.6 : 1.0
        border.color: tile.chosen ? Theme.primary : Theme.outlineVariant
    }

    contentItem: RowLayout {
        spacing: 12

        // Radio mark.
        Rectangle {
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 20
            implicitHeight: 20
            radius: 10
            color: "transparent"
            border.width: 2
            border.color: tile.chosen ? Theme.primary : Theme.onSurfaceVariant
            Rectangle {
                anchors.centerIn: parent
                width: 10
                height: 10
                radius: 5
                color: Theme.primary
                visible: tile.chosen
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                Accessible.ignored: true
                text: tile.label
                wrapMode: Text.Wrap
                color: Theme.onSurface
                font.pixelSize: 15
            }
            Label {
                Layout.fillWidth: true
                Accessible.ignored: true
                visible: tile.hint.length > 0
                text: tile.hint
                wrapMode: Text.Wrap
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
            }
        }
    }
}
