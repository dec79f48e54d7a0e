// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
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
// above the page, so one can outlive the sign-in screen: the new account's
// passphrase stays on show after its session has brought up the main page.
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

    Loader {
        id: pageLoader
        objectName: "gatePage"
        anchors.fill: parent
        sourceComponent: {
            switch (gate.page) {
            case "login": return loginPage
            case "lock": return lockPage
            case "lockError": return lockErrorPage
            case "main": return mainPage
            default: return progressPage
            }
        }
    }

    StackView {
        id: screens
        objectName: "gateScreens"
        anchors.fill: parent
        visible: depth > 0
    }

    // Opens "passphraseLogin", "passphraseSignup" or "qrLogin" above the page.
    function openScreen(key) {
        const component = { passphraseLogin: passphraseLoginScreen,
                            passphraseSignup: passphraseSignupScreen,
                            qrLogin: qrLoginScreen }[key]
        return component ? screens.push(component) : null
    }

    Component { id: progressPage; ProgressPage {} }
    Component { id: loginPage; LoginScreen { navigator: gate } }
    Component { id: passphraseLoginScreen; PassphraseLoginScreen {} }
    Component { id: passphraseSignupScreen; PassphraseSignupScreen {} }
    Component { id: qrLoginScreen; QrLoginDisplayScreen {} }
    Component { id: lockPage; PinLockScreen {} }
    Component { id: lockErrorPage; LockLoadErrorPage {} }
    // The main screen lives inside the account configuration binder, which
    // starts once the page has been shown.
    Component {
        id: mainPage
        Item {
            id: signedInPage
            readonly property QtObject binder: App.createSignedInBinder(signedInPage)
            MainScreen { anchors.fill: parent }
            Component.onCompleted: Qt.callLater(() => signedInPage.binder.start())
        }
    }
}
