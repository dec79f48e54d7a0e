// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// One row of a settings card: an icon, the title (with its help button
// when there is help), an optional subtitle, and at the end either a value
// with a chevron, a switch, or whatever `trailing` holds.
//
// A screen reader meets one control per row, named by the title and
// described by the value and subtitle: the row itself, or, in a row with a
// switch, the switch (a check box), described by the help text too. The
// labels stay out of the tree.
ItemDelegate {
    id: tile

    property string iconName
    property string title
    property string subtitle
    property string helpBody
    property string helpWhen
    // Text shown before the chevron; the chevron shows when `chevron`.
    property string value
    property bool chevron: false
    // When set, the row carries a switch bound to `checked` that reports
    // `switched(bool)`; a tap on the row flips it too.
    property bool hasSwitch: false
    property bool switchChecked: false
    property bool switchEnabled: true
    default property alias trailing: trailingSlot.data

    signal switched(bool on)

    // Its title names the row for a screen reader (the row draws its
    // own text, so the button's text is empty), its value and subtitle
    // describe it.
    Accessible.name: title
    Accessible.description: value.length > 0 && subtitle.length > 0 ? value + L10n.listSeparator + subtitle
                                                                    : value + subtitle
    // A row with a switch is reached through its switch, one stop, and a
    // screen reader meets the switch and the help button, not a row around
    // them that Tab never stops at.
    focusPolicy: hasSwitch ? Qt.NoFocus : Qt.StrongFocus
    Accessible.ignored: hasSwitch

    Layout.fillWidth: true
    leftPadding: 16
    rightPadding: 12
    topPadding: 12
    bottomPadding: 12
    hoverEnabled: true
    onClicked: {
        if (hasSwitch && switchEnabled)
            switched(!switchChecked)
    }

    contentItem: RowLayout {
        spacing: 14

        SettingsIcon {
            Layout.alignment: Qt.AlignVCenter
            visible: tile.iconName.length > 0
            iconName: tile.iconName
            opacity: tile.enabled ? 1 : 0.38
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            HelpfulTitle {
                Layout.fillWidth: true
                title: tile.title
                body: tile.helpBody
                whenToEnable: tile.helpWhen
                helpName: tile.objectName + "Help"
                opacity: tile.enabled ? 1 : 0.38
            }
            Label {
                objectName: tile.objectName + "Subtitle"
                Accessible.ignored: true
                Layout.fillWidth: true
                visible: tile.subtitle.length > 0
                text: tile.subtitle
                wrapMode: Text.Wrap
                color: Theme.onSurfaceVariant
                opacity: tile.enabled ? 1 : 0.38
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
        }
        Label {
            objectName: tile.objectName + "Value"
            Accessible.ignored: true
            Layout.alignment: Qt.AlignVCenter
            Layout.maximumWidth: tile.width * 0.4
            visible: tile.value.length > 0
            text: tile.value
            elide: Text.ElideRight
            color: Theme.onSurfaceVariant
            font.family: Theme.fontFamily
            font.pixelSize: 14
        }
        Row {
            id: trailingSlot
            Layout.alignment: Qt.AlignVCenter
            visible: children.length > 0
        }
        HalvexSwitch {
            objectName: tile.objectName + "Switch"
            Accessible.name: tile.title
            Accessible.description: tile.subtitle.length > 0 && tile.helpBody.length > 0
                                    ? tile.subtitle + L10n.listSeparator + tile.helpBody
                                    : tile.subtitle + tile.helpBody
            Layout.alignment: Qt.AlignVCenter
            visible: tile.hasSwitch
            enabled: tile.switchEnabled
            checked: tile.switchChecked
            // The holder decides: the switch shows its state, never its own.
            onToggled: {
                const wanted = checked
                checked = Qt.binding(() => tile.switchChecked)
                tile.switched(wanted)
            }
        }
        SettingsIcon {
            Layout.alignment: Qt.AlignVCenter
            visible: tile.chevron
            iconName: "chevron"
            size: 20
            opacity: tile.enabled ? 1 : 0.38
            // Points the other way right to left.
            mirror: tile.mirrored
        }
    }
}
