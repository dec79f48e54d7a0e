// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// What a signed-out user sees: the logo, and a card with two tabs (sign in,
// sign up) by e-mail, each with a row of other ways in (QR, passphrase).
// It never leaves by itself: a new session makes the gate replace it.
// `navigator` opens the screens above it ("passphraseLogin",
// "passphraseSignup", "qrLogin").
Page {
    id: screen
    objectName: "loginScreen"
    // A screen reader names the page it enters by its section.
    Accessible.name: L10n.signIn

    property var navigator: null
    property int tab: 0

    // Another way in starts clean, as a tab change does: the error of the
    // e-mail form's attempt is not the other screen's.
    function openScreen(key) {
        App.account.clearLoginError()
        if (navigator)
            navigator.openScreen(key)
    }

    // Changing tabs drops the error of the other tab's attempt.
    onTabChanged: App.account.clearLoginError()
    // Once the screen is up, a server address other than the built-in one
    // is replaced by it.
    Component.onCompleted: Qt.callLater(() => App.account.useDefaultServerFromUi())

    background: Rectangle {
        color: Theme.windowBackground
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.16) }
                GradientStop { position: 0.42; color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0) }
            }
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 64)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(400, scroller.width - 32)
            x: (scroller.width - width) / 2
            y: Math.max(32, (scroller.height - implicitHeight) / 2)
            spacing: 28

            LoginHero {
                Layout.alignment: Qt.AlignHCenter
            }

            HalvexCard {
                Layout.fillWidth: true
                padding: 20

                ColumnLayout {
                    width: parent.width
                    spacing: 20

                    LoginSegPill {
                        objectName: "loginTabs"
                        Layout.fillWidth: true
                        model: [L10n.tabSignIn, L10n.tabSignUp]
                        currentIndex: screen.tab
                        onActivated: index => screen.tab = index
                    }

                    StackLayout {
                        Layout.fillWidth: true
                        currentIndex: screen.tab

                        LoginEmailForm {
                            objectName: "signInForm"
                            keyPrefix: "login"
                            submitText: L10n.signIn
                            dividerText: L10n.pick("Другие способы", "Other ways")
                            methods: [
                                { key: "qrLogin", icon: "qr", label: "QR", name: L10n.qrLoginTitle },
                                { key: "passphraseLogin", icon: "key", label: L10n.pick("Фраза", "Passphrase"),
                                  name: L10n.passphraseLoginButton }
                            ]
                            onMethodTriggered: key => screen.openScreen(key)
                        }

                        LoginEmailForm {
                            objectName: "signUpForm"
                            keyPrefix: "signup"
                            signUp: true
                            submitText: L10n.signUpEmailButton
                            dividerText: L10n.signUpDividerOr
                            // Google sign-in is offered only where the tunnel runs as a
                            // mobile VPN, which this client never does.
                            methods: [
                                { key: "passphraseSignup", icon: "key", label: L10n.pick("Фраза", "Passphrase"),
                                  name: L10n.passphraseSignupButton }
                            ]
                            onMethodTriggered: key => screen.openScreen(key)
                        }
                    }
                }
            }
        }
    }
}
