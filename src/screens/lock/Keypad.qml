// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Halvex

// The lock screen's keypad: 1–9 in three rows, then the fingerprint key
// (an empty place of the same width unless `biometricOffered`), 0 and
// backspace. Keys are named "keypad-<digit>", "keypad-backspace" and
// "keypad-biometric".
GridLayout {
    id: keypad

    property bool biometricOffered: false
    property int keySize: 68

    signal digit(int value)
    signal backspace()
    signal biometric()

    columns: 3
    // Digits keep their telephone order in right-to-left languages too.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    rowSpacing: 14
    columnSpacing: 22

    component Key: AbstractButton {
        id: key
        property string iconSource
        implicitWidth: keypad.keySize
        implicitHeight: keypad.keySize
        font.family: Theme.fontFamily
        font.pixelSize: 26
        font.weight: Font.Medium

        background: Rectangle {
            radius: width / 2
            color: key.pressed ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.18)
                   : key.iconSource.length > 0 ? "transparent" : Theme.cardColor
            border.width: key.iconSource.length > 0 ? 0 : 1
            border.color: Theme.cardBorder
        }
        contentItem: Item {
            Text {
                anchors.centerIn: parent
                visible: key.iconSource.length === 0
                text: key.text
                font: key.font
                color: Theme.onSurface
            }
            IconImage {
                anchors.centerIn: parent
                visible: key.iconSource.length > 0
                source: key.iconSource
                sourceSize.width: 26
                sourceSize.height: 26
                color: Theme.onSurface
            }
        }
    }

    Repeater {
        model: 9
        delegate: Key {
            required property int index
            objectName: "keypad-" + (index + 1)
            text: String(index + 1)
            onClicked: keypad.digit(index + 1)
        }
    }
    Item {
        implicitWidth: keypad.keySize
        implicitHeight: keypad.keySize
        Key {
            objectName: "keypad-biometric"
            anchors.fill: parent
            visible: keypad.biometricOffered
            iconSource: "image://icon/screens/lock/icons/fingerprint.svg"
            Accessible.name: L10n.lockBiometric
            onClicked: keypad.biometric()
        }
    }
    Key {
        objectName: "keypad-0"
        text: "0"
        onClicked: keypad.digit(0)
    }
    Key {
        objectName: "keypad-backspace"
        Accessible.name: L10n.lockDeleteDigit
        iconSource: "image://icon/screens/lock/icons/backspace.svg"
        onClicked: keypad.backspace()
    }
}
