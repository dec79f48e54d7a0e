// SPDX-License-Identifier: MIT
import QtQuick
import Halvex

// Chooses what the window shows, in this order: progress until the account
// holder has loaded; the sign-in screen while there is no session; progress
// until the lock holder has loaded (or, when the secure store would not
// answer, a page to retry or sign out); the PIN lock screen while locked;
// otherwise the main screen. The session test comes first, so signing out while
// locked shows the sign-in screen, and the main screen is never built before
// the lock is known.
//
// Screens opened from the sign-in screen (passphrase, QR) stand on a stack
// above the page (which hides while one covers it), so one can outlive the
// sign-in screen: the new account's passphrase stays on show after its
// session has brought up the main page.
Item {
    id: gate
    objectName: "authGate"

    readonly property var account: App.account
    readonly property var lock: App.lock
    readonly property string page: !account.loaded ? "progress"
                                 : !account.signedIn ? "login"
                                 : !lock.loaded ? (lock.loadFailed ? "lockError" : "progress")
                                 : lock.pinSet && lock.locked ? "lock"
                                 : "main"

    // Pages and screens are named by file, not written inline as
    // components, so a file and the types it uses are compiled only when
    // shown: the sign-in screen does not build the signed-in part of the
    // client.
    Loader {
        id: pageLoader
        objectName: "gatePage"
        anchors.fill: parent
        visible: !screens.covering
        source: {
            switch (gate.page) {
            case "login": return "LoginScreen.qml"
            case "lock": return "PinLockScreen.qml"
            case "lockError": return "LockLoadErrorPage.qml"
            case "main": return "SignedInPage.qml"
            default: return "ProgressPage.qml"
            }
        }
        onLoaded: if (gate.page === "login") item.navigator = gate
    }

    HalvexScreenStack {
        id: screens
        objectName: "gateScreens"
        anchors.fill: parent
    }

    // Opens "passphraseLogin", "passphraseSignup" or "qrLogin" above the page.
    function openScreen(key) {
        const file = { passphraseLogin: "PassphraseLoginScreen.qml",
                       passphraseSignup: "PassphraseSignupScreen.qml",
                       qrLogin: "QrLoginDisplayScreen.qml" }[key]
        return file ? screens.push(Qt.resolvedUrl(file)) : null
    }
}
