// SPDX-License-Identifier: MIT
import QtQuick
import Halvex

// The main screen inside the account configuration binder, which starts
// once the page has been shown.
Item {
    id: signedInPage
    readonly property QtObject binder: App.createSignedInBinder(signedInPage)
    MainScreen { anchors.fill: parent }
    Component.onCompleted: Qt.callLater(() => signedInPage.binder.start())
}
