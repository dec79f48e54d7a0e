// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import Halvex

// A text field whose text stays hidden until the trailing eye button shows it.
HalvexTextField {
    id: field

    property bool shown: false

    echoMode: shown ? TextInput.Normal : TextInput.Password
    accessibleName: label
    Accessible.passwordEdit: !shown
    // The eye stands at the field's end: the right, or the left when the
    // window is mirrored, where the floating label does not go.
    leftPadding: Theme.fieldPaddingH + (LayoutMirroring.enabled ? eye.width : 0)
    rightPadding: Theme.fieldPaddingH + (LayoutMirroring.enabled ? 0 : eye.width)
    inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhSensitiveData

    ToolButton {
        id: eye
        objectName: field.objectName + "-eye"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        // In the Tab order; a click leaves the focus in the field, so
        // typing goes on where it was.
        focusPolicy: Qt.TabFocus
        icon.source: "image://icon/screens/login/icons/" + (field.shown ? "eye-off" : "eye") + ".svg"
        icon.color: Theme.onSurfaceVariant
        ToolTip.visible: hovered
        ToolTip.text: field.shown ? L10n.hidePassword : L10n.showPassword
        Accessible.name: ToolTip.text
        onClicked: field.shown = !field.shown
    }
}
