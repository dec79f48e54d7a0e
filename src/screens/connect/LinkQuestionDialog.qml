// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// Asks before a link opened outside the client adds a server: another
// program or a web page can open such a link without the user's doing, so
// the user sees where it points and says yes first. `ask(host, port, sni)`
// opens it; `answered(accepted)` follows once per question, a close by
// Escape or outside the dialog counting as no.
Dialog {
    id: dialog
    objectName: "linkQuestionDialog"

    property string host: ""
    property int port: 0
    property string sni: ""
    property bool answeredOnce: true

    signal answered(bool accepted)

    function ask(linkHost, linkPort, linkSni) {
        host = linkHost
        port = linkPort
        sni = linkSni
        answeredOnce = false
        open()
    }

    function answer(accepted) {
        if (answeredOnce)
            return
        answeredOnce = true
        close()
        answered(accepted)
    }

    onClosed: answer(false)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent.width - 48, 420)
    modal: true
    title: L10n.pick("Добавить сервер из ссылки?", "Add a server from a link?")

    contentItem: ColumnLayout {
        spacing: 10

        Label {
            objectName: "linkQuestionOrigin"
            Layout.fillWidth: true
            text: L10n.pick("Эту ссылку открыли вне Halvex. Добавляйте сервер, только если доверяете источнику ссылки.",
                            "This link was opened outside Halvex. Add the server only if you trust where the link came from.")
            color: Theme.onSurfaceVariant
            font.family: Theme.fontFamily
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 12
            rowSpacing: 4
            Label {
                text: L10n.pick("Сервер", "Host")
                color: Theme.onSurfaceVariant
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
            Label {
                objectName: "linkQuestionHost"
                Layout.fillWidth: true
                text: dialog.host
                textFormat: Text.PlainText
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: 14
                wrapMode: Text.WrapAnywhere
            }
            Label {
                text: L10n.pick("Порт", "Port")
                color: Theme.onSurfaceVariant
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
            Label {
                objectName: "linkQuestionPort"
                Layout.fillWidth: true
                text: String(dialog.port)
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }
            Label {
                text: "SNI"
                color: Theme.onSurfaceVariant
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
            Label {
                objectName: "linkQuestionSni"
                Layout.fillWidth: true
                text: dialog.sni.length > 0 ? dialog.sni : L10n.pick("по умолчанию", "default")
                textFormat: Text.PlainText
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: 14
                wrapMode: Text.WrapAnywhere
            }
        }
    }

    footer: DialogButtonBox {
        HalvexTextButton {
            objectName: "linkQuestionCancel"
            text: L10n.pick("Отмена", "Cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            onClicked: dialog.answer(false)
        }
        HalvexTextButton {
            objectName: "linkQuestionAdd"
            text: L10n.pick("Добавить", "Add")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            onClicked: dialog.answer(true)
        }
    }
}
