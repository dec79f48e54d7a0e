// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
// Qualified, so that its controls do not replace the style's own.
import QtQuick.Controls.Material as M
import Halvex

// A filled text field, radius 12, content padding 16 by 14. The border is
// the outline variant while enabled, primary and 1.5 wide with focus, and
// the outline colour when disabled. `label` rests in the field while it is
// empty and floats above the text once it has focus or content.
TextField {
    id: control

    property string label
    // What the field is for, said by a screen reader. Qt 6.4 empties the
    // Accessible.name of a field that hides its text (a password, a PIN);
    // the text fields' accessible interface reads this instead.
    property string accessibleName: label.length > 0 ? label : placeholderText
    Accessible.name: accessibleName
    readonly property bool labelFloats: activeFocus || text.length > 0 || preeditText.length > 0

    leftPadding: Theme.fieldPaddingH
    rightPadding: Theme.fieldPaddingH
    topPadding: label.length > 0 ? Theme.fieldPaddingV + 10 : Theme.fieldPaddingV
    bottomPadding: label.length > 0 ? Theme.fieldPaddingV - 4 : Theme.fieldPaddingV
    font.family: Theme.fontFamily
    font.pixelSize: 15
    color: Theme.onSurface
    placeholderTextColor: Theme.onSurfaceVariant
    selectionColor: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.35)
    selectedTextColor: Theme.onSurface
    verticalAlignment: TextInput.AlignVCenter
    M.Material.accent: Theme.primary

    background: Rectangle {
        implicitWidth: 240
        implicitHeight: 56
        radius: Theme.fieldRadius
        color: Theme.fieldFill
        border.width: control.activeFocus ? Theme.fieldFocusedBorderWidth : 1
        border.color: !control.enabled ? Theme.fieldBorder
                      : control.activeFocus ? Theme.fieldFocusedBorder
                      : Theme.fieldEnabledBorder

        Text {
            id: floatingLabel
            objectName: "textFieldLabel"
            visible: control.label.length > 0
            text: control.label
            // Right to left (Farsi) the label starts at the right edge. A
            // text field has no `mirrored` of its own: the window's mirroring
            // reaches it through the attached LayoutMirroring.
            x: control.LayoutMirroring.enabled ? parent.width - width - Theme.fieldPaddingH : Theme.fieldPaddingH
            y: control.labelFloats ? 8 : (parent.height - height) / 2
            font.family: Theme.fontFamily
            font.pixelSize: control.labelFloats ? 12 : 15
            color: control.activeFocus ? Theme.primaryText : Theme.onSurfaceVariant
            Behavior on y { NumberAnimation { duration: 120 } }
            Behavior on font.pixelSize { NumberAnimation { duration: 120 } }
        }
    }
}
