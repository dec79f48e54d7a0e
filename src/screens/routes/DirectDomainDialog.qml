// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// Asks for a domain that goes past the VPN. `show(domain)` edits one,
// `show("")` adds; `saved(text)` gives the trimmed text on Save or Enter.
// Cancel closes without a result.
Dialog {
    id: dialog
    objectName: "directDomainDialog"

    // The domain being edited; "" when adding.
    property string replacing: ""

    signal saved(string text)

    function show(domain) {
        replacing = domain
        field.text = domain
        open()
        field.forceActiveFocus()
    }

    function save() {
        const text = field.text.trim()
        close()
        saved(text)
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent.width - 48, 400)
    modal: true
    title: replacing.length > 0 ? L10n.pick("Изменить домен", "Edit domain")
                                : L10n.pick("Домен напрямую", "Direct domain")

    contentItem: ColumnLayout {
        spacing: 8

        HalvexTextField {
            id: field
            objectName: "directDomainField"
            Layout.fillWidth: true
            placeholderText: "example.com"
            // Named by what it takes, not by the sample inside it.
            Accessible.name: L10n.domainLabel
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            onAccepted: dialog.save()
        }
        Label {
            Layout.fillWidth: true
            text: L10n.pick("Этот домен пойдёт мимо VPN (напрямую).", "This domain goes straight past the VPN.")
            color: Theme.onSurfaceVariant
            font.family: Theme.fontFamily
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
    }

    footer: DialogButtonBox {
        HalvexTextButton {
            objectName: "directDomainCancel"
            text: L10n.pick("Отмена", "Cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            onClicked: dialog.close()
        }
        HalvexTextButton {
            objectName: "directDomainSave"
            text: L10n.pick("Сохранить", "Save")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            onClicked: dialog.save()
        }
    }
}
