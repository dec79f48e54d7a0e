// SPDX-License-Identifier: MIT
// The sign-in screens in the application's window, against the account
// server emulator: form checks and what they keep from the server, the busy
// look, the error banner and tab changes, the passphrase screens (number
// formatting, the one-time disclosure and its file) and QR sign-in approved
// from a second client, each ending where the gate leaves the sign-in screen.
#include "AppLocalizations.h"
#include "services/locale/LocaleProvider.h"
#include "theme/ThemeProvider.h"
#include "services/account/AccountProvider.h"
#include "services/host/UserAgent.h"
#include "services/storage/MemoryPreferencesStore.h"
#include "services/storage/MemorySecureStore.h"

#include "support/AwaitTask.h"
#include "support/DevServer.h"
#include "support/InstantTheme.h"
#include "support/StubHostPlatform.h"
#include "support/UiAppRig.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Tests sign in to this account without registering it, so the emulator must know it from the
// start. The password, the passphrase and the number K7M3-X4YA used further down all have to lead
// to the same account, because each sign-in is checked against DemoEmail.
const QString DemoEmail = QStringLiteral("demo@halvex.test");
const QString DemoPassword = QStringLiteral("demo-password-1");
const QString DemoPassphrase = QStringLiteral("amber lantern meadow violet harbor");
// The emulator's counters and its delay are keyed by these paths, so they have to match what the
// app requests. With a wrong path, a check for zero requests would prove nothing.
const QString LoginPath = QStringLiteral("/api/v1/auth/login");
const QString RegisterPath = QStringLiteral("/api/v1/auth/register");

// Goes through QQmlProperty so that properties declared in QML can be read by name. A property the
// object lacks gives an invalid QVariant, which converts to an empty string, 0 or false.
QVariant read(QObject *object, const char *name)
{
    return QQmlProperty::read(object, QString::fromLatin1(name));
}

// Walks the visual tree too: Repeater delegates have no QObject parent, so
// findChild alone does not reach them.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    // Accepting null lets item() pass on the result of a failed cast without testing it first.
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    // Depth first, a parent before its children, and the first match wins. Hidden items match too,
    // so a found item is no proof that it is on screen; tests check isVisible() separately.
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

class TestLoginScreens : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() once, then init() and cleanup() around each test function and
    // around each row of a data-driven one. Every row therefore gets its own app and empty stores.
    void initTestCase();
    void init();
    void cleanup();

    void emailWithoutAtShowsInvalidAndSendsNothing();
    void emailSignInTrimsTheAddressAndEnterSubmits();
    void signUpPasswordLength_data();
    void signUpPasswordLength();
    void emailSignUpSignOutSignInAgain();
    void busySignInShowsProgressAndInertMethods();
    void stalledSignInIsCancelled();
    void tabChangeRemovesTheErrorBanner();
    void passphraseSignInFormatsTheNumber();
    void passphraseSignInErrorStaysOnScreen();
    void otherWayInStartsWithoutTheEarlierError();
    void anonymousSignUpDisclosureThenSignInWithIt();
    void savingThePassphraseCreatesTheDownloadsFolder();
    void qrSignInApprovedFromASecondClient();
    void qrStartAnswered404ShowsUnsupportedAndGoesBack();
    void loginScreenMovesBackToTheBuiltInServer();
    void everyScreenInEachLookAndLanguage_data();
    void everyScreenInEachLookAndLanguage();

private:
    void startApp();
    QString page() const;
    // Without `within` the whole window is searched. Pass a screen when another one behind it may
    // hold items of the same name.
    QQuickItem *item(const QString &name, QObject *within = nullptr) const;
    int stackDepth() const;
    void click(QQuickItem *target);
    void clickAt(QQuickItem *target);
    void setText(const QString &field, const QString &text);
    void typeInto(QQuickItem *field, const QString &keys);
    void submitEmailForm(const QString &prefix, const QString &email, const QString &password);
    QImage shoot(const QString &name);
    // The stores and the host are taken by reference, so the caller must declare them before the
    // returned pointer, to have them destroyed after it.
    std::unique_ptr<AccountProvider> signedInDemoClient(MemoryPreferencesStore &prefs, MemorySecureStore &secure,
                                                        StubHostPlatform &host);

    DevServer m_server;
    std::unique_ptr<UiAppRig> m_rig;
    int m_accounts = 0;
};

void TestLoginScreens::initTestCase()
{
    UserAgent::init(QStringLiteral("0.1.14+test"), QStringLiteral("linux"));
    // A failure here makes Qt Test skip all the test functions, so none of them needs to ask
    // whether the emulator is running.
    if (!m_server.start())
        QFAIL(qPrintable(m_server.error()));
}

void TestLoginScreens::init()
{
    m_server.reset();
    m_rig = std::make_unique<UiAppRig>();
    m_rig->accountSettings.defaultBaseUrl = m_server.apiBaseUrl();
    startApp();
}

void TestLoginScreens::cleanup()
{
    m_rig.reset();
}

void TestLoginScreens::startApp()
{
    QVERIFY(m_rig->start());
    QVERIFY(makeThemeChangesInstant(m_rig->app->engine()));
    QQuickWindow *window = m_rig->window();
    // Tall enough that every form element is on screen without scrolling.
    window->resize(1000, 1100);
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_COMPARE(page(), QStringLiteral("login"));
    QTRY_VERIFY(item(QStringLiteral("login-submit")));
}

QString TestLoginScreens::page() const
{
    QObject *gate = m_rig->window()->findChild<QObject *>(QStringLiteral("authGate"));
    return gate ? read(gate, "page").toString() : QString();
}

QQuickItem *TestLoginScreens::item(const QString &name, QObject *within) const
{
    QQuickItem *root = within ? qobject_cast<QQuickItem *>(within) : m_rig->window()->contentItem();
    if (QQuickItem *found = findItem(root, name))
        return found;
    return (within ? within : static_cast<QObject *>(m_rig->window()))->findChild<QQuickItem *>(name);
}

// The depth is 0 on the sign-in form itself and 1 while a passphrase or QR screen lies on top. It
// is independent of page(): during the disclosure the page is already "main" with the depth still
// 1.
int TestLoginScreens::stackDepth() const
{
    return read(item(QStringLiteral("gateScreens")), "depth").toInt();
}

// A real mouse click in the middle of the item, as the user would, once
// it can take one: a disabled button ignores clicks, and the previous
// sign-in may still be finishing its profile and configuration pulls.
void TestLoginScreens::click(QQuickItem *target)
{
    // A failed check returns from this helper alone. The test is marked as failed, but the caller
    // carries on with its next statement.
    QVERIFY(target);
    QTRY_VERIFY(target->isEnabled());
    clickAt(target);
}

// The same click whether or not the item is enabled.
void TestLoginScreens::clickAt(QQuickItem *target)
{
    QVERIFY(target);
    QTRY_VERIFY(target->isVisible() && target->width() > 0);
    // A screen that has just appeared may still be settling its layout.
    QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    for (QPointF before; before != centre;) {
        before = centre;
        QTest::qWait(40);
        centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    }
    QTest::mouseClick(m_rig->window(), Qt::LeftButton, {}, centre.toPoint());
}

// Replaces the whole text through the property, without focus or key events. Use typeInto() where
// the handling of keys is what the test is about.
void TestLoginScreens::setText(const QString &field, const QString &text)
{
    QQuickItem *target = item(field);
    QVERIFY2(target, qPrintable(field));
    QVERIFY(QQmlProperty::write(target, QStringLiteral("text"), text));
}

void TestLoginScreens::typeInto(QQuickItem *field, const QString &keys)
{
    QVERIFY(field);
    field->forceActiveFocus();
    QTRY_VERIFY(field->hasActiveFocus());
    for (const QChar key : keys)
        QTest::keyClick(m_rig->window(), key.toLatin1());
}

// The prefix is "login" or "signup"; the two forms name their fields alike after it. click() waits
// for the button to be enabled, so this cannot be used to submit while a sign-in is running.
void TestLoginScreens::submitEmailForm(const QString &prefix, const QString &email, const QString &password)
{
    setText(prefix + QStringLiteral("-email"), email);
    setText(prefix + QStringLiteral("-password"), password);
    click(item(prefix + QStringLiteral("-submit")));
}

std::unique_ptr<AccountProvider> TestLoginScreens::signedInDemoClient(MemoryPreferencesStore &prefs,
                                                                      MemorySecureStore &secure, StubHostPlatform &host)
{
    AccountProviderSettings settings;
    settings.defaultBaseUrl = m_server.apiBaseUrl();
    auto account =
        std::make_unique<AccountProvider>(prefs, secure, m_rig->bridge, host, AccountProvider::Clock(), settings);
    AwaitTask::run(account->load());
    if (!AwaitTask::run(account->login(DemoEmail, QStringLiteral("en"), DemoPassword)))
        return nullptr;
    return account;
}

void TestLoginScreens::emailWithoutAtShowsInvalidAndSendsNothing()
{
    // Clears the counts so that the zero expected at the end speaks of this form alone.
    m_server.resetCounters();
    submitEmailForm(QStringLiteral("login"), QStringLiteral("demo.halvex.test"), DemoPassword);
    QTRY_COMPARE(read(item(QStringLiteral("login-email-error")), "text").toString(), QStringLiteral("invalid"));
    QVERIFY(item(QStringLiteral("login-email-error"))->isVisible());
    QCOMPARE(read(item(QStringLiteral("login-password-error")), "text").toString(), QString());

    // An empty password is "required".
    setText(QStringLiteral("login-password"), QString());
    // No second click is made: after one failed submit, changing the text is enough to have the
    // field checked again.
    QTRY_COMPARE(read(item(QStringLiteral("login-password-error")), "text").toString(), QStringLiteral("required"));
    // That nothing was sent can only be judged after giving a stray request time to arrive.
    QTest::qWait(100);
    QCOMPARE(m_server.requestCount(LoginPath), 0);
    QCOMPARE(page(), QStringLiteral("login"));
}

// The address reaches the server without its blanks (the emulator knows
// no account under the padded one), and Enter in the password field sends.
void TestLoginScreens::emailSignInTrimsTheAddressAndEnterSubmits()
{
    setText(QStringLiteral("login-email"), QStringLiteral("  ") + DemoEmail + QStringLiteral(" \t"));
    typeInto(item(QStringLiteral("login-password")), DemoPassword);
    QTest::keyClick(m_rig->window(), Qt::Key_Return);
    QTRY_COMPARE(page(), QStringLiteral("main"));
    QCOMPARE(m_rig->app->account().me()->email, DemoEmail);
    QCOMPARE(m_server.requestCount(LoginPath), 1);
}

void TestLoginScreens::signUpPasswordLength_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    // The two rows sit on either side of the limit: seven characters are refused and eight are
    // accepted.
    QTest::addRow("7 characters") << "1234567" << false;
    QTest::addRow("8 characters") << "12345678" << true;
}

void TestLoginScreens::signUpPasswordLength()
{
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    click(item(QStringLiteral("loginTab1")));
    m_server.resetCounters();
    // The counter goes up before it is used, so each row registers an address that no earlier test
    // has taken.
    submitEmailForm(QStringLiteral("signup"), QStringLiteral("length%1@example.com").arg(++m_accounts), password);
    const QString tooWeak = lookupAppLocalizations(QStringLiteral("en"))->passwordTooWeak();
    if (accepted) {
        QTRY_COMPARE(page(), QStringLiteral("main"));
        QCOMPARE(m_server.requestCount(RegisterPath), 1);
    } else {
        QTRY_COMPARE(read(item(QStringLiteral("signup-password-error")), "text").toString(), tooWeak);
        QTest::qWait(100);
        QCOMPARE(m_server.requestCount(RegisterPath), 0);
        QCOMPARE(page(), QStringLiteral("login"));
    }
}

void TestLoginScreens::emailSignUpSignOutSignInAgain()
{
    const QString email = QStringLiteral("again%1@example.com").arg(++m_accounts);
    const QString password = QStringLiteral("long enough 1");
    click(item(QStringLiteral("loginTab1")));
    submitEmailForm(QStringLiteral("signup"), email, password);
    QTRY_COMPARE(page(), QStringLiteral("main"));

    m_rig->app->account().logoutFromUi();
    QTRY_COMPARE(page(), QStringLiteral("login"));
    QTRY_VERIFY(item(QStringLiteral("login-submit")));
    submitEmailForm(QStringLiteral("login"), email, password);
    QTRY_COMPARE(page(), QStringLiteral("main"));
    QCOMPARE(m_rig->app->account().me()->email, email);
}

// While the request is held by the server the button shows its progress,
// the method row is half transparent and ignores taps, and Enter sends
// nothing more.
void TestLoginScreens::busySignInShowsProgressAndInertMethods()
{
    m_server.delay(LoginPath, 3000, 1);
    m_server.resetCounters();
    submitEmailForm(QStringLiteral("login"), DemoEmail, DemoPassword);
    QTRY_VERIFY(m_rig->app->account().busy());

    QQuickItem *submit = item(QStringLiteral("login-submit"));
    QVERIFY(read(submit, "loading").toBool());
    QVERIFY(!submit->isEnabled());
    QVERIFY(item(QStringLiteral("buttonProgress"), submit)->isVisible());
    QQuickItem *methods = item(QStringLiteral("login-methods"));
    QVERIFY(!methods->isEnabled());
    QCOMPARE(methods->opacity(), 0.5);

    clickAt(item(QStringLiteral("method-qrLogin"), methods));
    item(QStringLiteral("login-password"))->forceActiveFocus();
    QTest::keyClick(m_rig->window(), Qt::Key_Return);
    QCOMPARE(stackDepth(), 0);

    QTRY_COMPARE(page(), QStringLiteral("main"));
    QCOMPARE(m_server.requestCount(LoginPath), 1);
}

// A sign-in whose answer does not come can be given up from the form: the
// Cancel button shows only while it runs, ends the wait without an error,
// and the form then signs in normally.
void TestLoginScreens::stalledSignInIsCancelled()
{
    QQuickItem *cancel = item(QStringLiteral("login-cancel"));
    QVERIFY(!cancel->isVisible());
    m_server.delay(LoginPath, 10000, 1);
    submitEmailForm(QStringLiteral("login"), DemoEmail, DemoPassword);
    QTRY_VERIFY(m_rig->app->account().busy());
    QTRY_VERIFY(cancel->isVisible());
    shoot(QStringLiteral("login-cancel"));
    clickAt(cancel);
    QTRY_VERIFY(!m_rig->app->account().busy());
    QVERIFY(!cancel->isVisible());
    QVERIFY(!item(QStringLiteral("login-error"))->isVisible());
    QVERIFY(item(QStringLiteral("login-submit"))->isEnabled());
    QVERIFY(item(QStringLiteral("login-methods"))->isEnabled());
    QCOMPARE(page(), QStringLiteral("login"));

    click(item(QStringLiteral("login-submit")));
    QTRY_COMPARE(page(), QStringLiteral("main"));
}

void TestLoginScreens::tabChangeRemovesTheErrorBanner()
{
    submitEmailForm(QStringLiteral("login"), DemoEmail, QStringLiteral("not the password"));
    QQuickItem *banner = item(QStringLiteral("login-error"));
    QTRY_VERIFY(banner->isVisible());
    QCOMPARE(read(item(QStringLiteral("errorBannerText"), banner), "text").toString(),
             lookupAppLocalizations(QStringLiteral("en"))->errInvalidCredentials());

    click(item(QStringLiteral("loginTab1")));
    QTRY_VERIFY(!banner->isVisible());
    QVERIFY(!item(QStringLiteral("signup-error"))->isVisible());
    QVERIFY(!m_rig->app->account().loginError());
    // The form keeps what was typed.
    QCOMPARE(read(item(QStringLiteral("login-email")), "text").toString(), DemoEmail);
}

void TestLoginScreens::passphraseSignInFormatsTheNumber()
{
    click(item(QStringLiteral("method-passphraseLogin")));
    QTRY_COMPARE(stackDepth(), 1);
    QQuickItem *number = item(QStringLiteral("passphrase-account-number"));
    typeInto(number, QStringLiteral("k7m3 x4-ya1"));
    QCOMPARE(read(number, "text").toString(), QStringLiteral("K7M3-X4YA"));
    QCOMPARE(read(number, "cursorPosition").toInt(), 9);

    setText(QStringLiteral("passphrase-secret"), DemoPassphrase);
    click(item(QStringLiteral("passphrase-submit")));
    QTRY_COMPARE(page(), QStringLiteral("main"));
    QTRY_COMPARE(stackDepth(), 0);
    QCOMPARE(m_rig->app->account().me()->email, DemoEmail);
}

void TestLoginScreens::passphraseSignInErrorStaysOnScreen()
{
    click(item(QStringLiteral("method-passphraseLogin")));
    QTRY_COMPARE(stackDepth(), 1);
    click(item(QStringLiteral("passphrase-submit")));
    QTRY_COMPARE(read(item(QStringLiteral("passphrase-account-number-error")), "text").toString(),
                 QStringLiteral("required"));

    setText(QStringLiteral("passphrase-account-number"), QStringLiteral("K7M3-X4YA"));
    setText(QStringLiteral("passphrase-secret"), QStringLiteral("wrong words entirely"));
    click(item(QStringLiteral("passphrase-submit")));
    QTRY_COMPARE(read(item(QStringLiteral("passphrase-login-error")), "text").toString(),
                 QStringLiteral("Wrong number or passphrase"));
    QCOMPARE(stackDepth(), 1);
    QCOMPARE(page(), QStringLiteral("login"));
}

// Guards the one error both forms share: the passphrase screen opened after
// a wrong e-mail password shows no error of its own, and the e-mail form
// shows none of the passphrase screen's once the user is back.
void TestLoginScreens::otherWayInStartsWithoutTheEarlierError()
{
    submitEmailForm(QStringLiteral("login"), DemoEmail, QStringLiteral("not the password"));
    QTRY_VERIFY(item(QStringLiteral("login-error"))->isVisible());

    click(item(QStringLiteral("method-passphraseLogin")));
    QTRY_COMPARE(stackDepth(), 1);
    QQuickItem *error = item(QStringLiteral("passphrase-login-error"));
    QVERIFY(error);
    QVERIFY(!error->isVisible());
    QCOMPARE(read(error, "text").toString(), QString());

    setText(QStringLiteral("passphrase-account-number"), QStringLiteral("K7M3-X4YA"));
    setText(QStringLiteral("passphrase-secret"), QStringLiteral("wrong words entirely"));
    click(item(QStringLiteral("passphrase-submit")));
    QTRY_VERIFY(error->isVisible());

    click(item(QStringLiteral("screenBack")));
    QTRY_COMPARE(stackDepth(), 0);
    QVERIFY(!item(QStringLiteral("login-error"))->isVisible());
    QVERIFY(!m_rig->app->account().loginError());
}

// A fresh home has no downloads folder yet: "Save as file" must make it
// rather than fail with "No such file or directory".
void TestLoginScreens::savingThePassphraseCreatesTheDownloadsFolder()
{
    m_rig->host.folder += QStringLiteral("/fresh-home");
    const QString downloads = m_rig->host.downloadsDir();
    QVERIFY(!QFileInfo::exists(downloads));
    click(item(QStringLiteral("loginTab1")));
    click(item(QStringLiteral("method-passphraseSignup")));
    QTRY_COMPARE(stackDepth(), 1);
    QQuickItem *screen = item(QStringLiteral("passphraseSignupScreen"));
    click(item(QStringLiteral("passphrase-generate"), screen));
    QTRY_VERIFY(item(QStringLiteral("passphraseDisclosure"), screen)->isVisible());
    const QString number = read(screen, "accountNumber").toString();

    click(item(QStringLiteral("passphrase-save-file"), screen));
    const QString path = downloads + QStringLiteral("/halvex-account-") + number + QStringLiteral(".txt");
    QTRY_COMPARE(read(item(QStringLiteral("snackbarText"), screen), "text").toString(),
                 lookupAppLocalizations(QStringLiteral("en"))->passphraseFileSaved(path));
    QVERIFY(QFileInfo(path).isFile());
}

// The new account's details stay on show above the main page until the
// user confirms; the saved file holds them; signing out and in again with
// them works.
void TestLoginScreens::anonymousSignUpDisclosureThenSignInWithIt()
{
    QVERIFY(QDir().mkpath(m_rig->host.downloadsDir()));
    click(item(QStringLiteral("loginTab1")));
    click(item(QStringLiteral("method-passphraseSignup")));
    QTRY_COMPARE(stackDepth(), 1);
    QQuickItem *screen = item(QStringLiteral("passphraseSignupScreen"));
    click(item(QStringLiteral("passphrase-generate"), screen));

    QTRY_VERIFY(item(QStringLiteral("passphraseDisclosure"), screen)->isVisible());
    QTRY_COMPARE(page(), QStringLiteral("main"));
    QCOMPARE(stackDepth(), 1);
    const QString number = read(screen, "accountNumber").toString();
    const QString phrase = read(screen, "passphrase").toString();
    QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z2-7]{4}-[A-Z2-7]{4}$")).match(number).hasMatch(),
             qPrintable(number));
    QCOMPARE(read(item(QStringLiteral("passphrase-number-card-value"), screen), "text").toString(), number);
    QCOMPARE(read(item(QStringLiteral("passphrase-phrase-card-value"), screen), "text").toString(), phrase);

    click(item(QStringLiteral("passphrase-save-file"), screen));
    const QString path = m_rig->host.downloadsDir() + QStringLiteral("/halvex-account-") + number
                         + QStringLiteral(".txt");
    // The passphrase screen's own message (the main page under it has one too).
    QTRY_COMPARE(read(item(QStringLiteral("snackbarText"), screen), "text").toString(),
                 lookupAppLocalizations(QStringLiteral("en"))->passphraseFileSaved(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()),
             lookupAppLocalizations(QStringLiteral("en"))->passphraseFileBody(number, phrase));
    QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    click(item(QStringLiteral("passphrase-copy-both"), screen));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(),
                 lookupAppLocalizations(QStringLiteral("en"))->passphraseFileBody(number, phrase));

    QQuickItem *proceed = item(QStringLiteral("passphrase-continue"), screen);
    QVERIFY(!proceed->isEnabled());
    click(item(QStringLiteral("passphrase-saved-check"), screen));
    QTRY_VERIFY(proceed->isEnabled());
    click(proceed);
    QTRY_COMPARE(stackDepth(), 0);

    m_rig->app->account().logoutFromUi();
    QTRY_COMPARE(page(), QStringLiteral("login"));
    QTRY_VERIFY(item(QStringLiteral("method-passphraseLogin")));
    click(item(QStringLiteral("method-passphraseLogin")));
    QTRY_COMPARE(stackDepth(), 1);
    typeInto(item(QStringLiteral("passphrase-account-number")), number.toLower());
    setText(QStringLiteral("passphrase-secret"), phrase);
    click(item(QStringLiteral("passphrase-submit")));
    QTRY_COMPARE(page(), QStringLiteral("main"));
}

void TestLoginScreens::qrSignInApprovedFromASecondClient()
{
    click(item(QStringLiteral("method-qrLogin")));
    QTRY_COMPARE(stackDepth(), 1);
    QObject *session = m_rig->window()->findChild<QObject *>(QStringLiteral("qrLoginSession"));
    QVERIFY(session);
    QVERIFY(QQmlProperty::write(session, QStringLiteral("pollInterval"), 50));
    QTRY_VERIFY(item(QStringLiteral("qrWaiting"))->isVisible());
    const QString nonce = read(session, "nonce").toString();
    QQuickItem *code = item(QStringLiteral("qrCode"));
    QCOMPARE(read(code, "text").toString(), read(session, "link").toString());
    QVERIFY(read(code, "moduleCount").toInt() >= 21);
    QVERIFY(read(item(QStringLiteral("qrCountdown")), "text").toString().startsWith(QStringLiteral("Expires in ")));

    QTemporaryDir folder;
    MemoryPreferencesStore prefs;
    MemorySecureStore secure;
    StubHostPlatform host(folder.path(), QStringLiteral("second-machine"));
    auto approver = signedInDemoClient(prefs, secure, host);
    QVERIFY(approver);
    QVERIFY(AwaitTask::run(approver->approveQrLogin(QStringLiteral("Windows (via QR)"), nonce)));

    QTRY_COMPARE(page(), QStringLiteral("main"));
    QTRY_COMPARE(stackDepth(), 0);
    QCOMPARE(m_rig->app->account().me()->email, DemoEmail);
}

void TestLoginScreens::qrStartAnswered404ShowsUnsupportedAndGoesBack()
{
    // Set before the method is clicked, because opening the screen is what sends the start
    // request. It applies to one request.
    m_server.forceStatus(QStringLiteral("/api/v1/auth/qr/start"), 404, 1);
    click(item(QStringLiteral("method-qrLogin")));
    QTRY_COMPARE(stackDepth(), 1);
    QQuickItem *status = item(QStringLiteral("qrStatus"));
    QTRY_VERIFY(status->isVisible());
    QCOMPARE(read(item(QStringLiteral("qrStatusTitle"), status), "text").toString(),
             lookupAppLocalizations(QStringLiteral("en"))->qrLoginUnsupportedTitle());
    // For an unsupported server the button leads back to the sign-in form, not to another attempt.
    click(item(QStringLiteral("qrStatusButton"), status));
    QTRY_COMPARE(stackDepth(), 0);
    QCOMPARE(page(), QStringLiteral("login"));
}

// Another server address ends the session; the sign-in screen that follows
// puts the built-in address back.
void TestLoginScreens::loginScreenMovesBackToTheBuiltInServer()
{
    submitEmailForm(QStringLiteral("login"), DemoEmail, DemoPassword);
    QTRY_COMPARE(page(), QStringLiteral("main"));
    AwaitTask::run(m_rig->app->account().setServerUrl(QStringLiteral("http://127.0.0.1:9/api")));
    QCOMPARE(m_rig->app->account().serverUrlText(), QStringLiteral("http://127.0.0.1:9/api"));
    QTRY_COMPARE(page(), QStringLiteral("login"));
    QTRY_COMPARE(m_rig->app->account().serverUrlText(), m_server.apiBaseUrl());
    QVERIFY(!m_rig->app->account().signedIn());
}

// Saves a picture of the window when HALVEX_SCREENSHOT_DIR names a folder
// (scripts/login-screenshots.sh); returns it for the checks either way.
QImage TestLoginScreens::shoot(const QString &name)
{
    QTest::qWait(350); // page transitions and the blinking caret settle
    const QImage image = m_rig->window()->grabWindow();
    const QString folder = qEnvironmentVariable("HALVEX_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        const QString language = m_rig->app->locale().languageCode();
        const QString look = m_rig->app->theme().isDark() ? QStringLiteral("dark") : QStringLiteral("light");
        image.save(QStringLiteral("%1/%2-%3-%4.png").arg(folder, name, language, look));
    }
    return image;
}

// Farsi is written from right to left, so its row also draws the screens mirrored from the other
// languages' direction.
void TestLoginScreens::everyScreenInEachLookAndLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("dark");
    QTest::addRow("english light") << "en" << false;
    QTest::addRow("english dark") << "en" << true;
    QTest::addRow("russian light") << "ru" << false;
    QTest::addRow("russian dark") << "ru" << true;
    QTest::addRow("farsi light") << "fa" << false;
}

// Every screen of the sign-in flow drawn in the chosen look and language:
// the window's background follows the look, the title and tab texts follow
// the language, and the QR code is really drawn (dark modules on white).
void TestLoginScreens::everyScreenInEachLookAndLanguage()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    m_rig->app->locale().setLocale(language);
    m_rig->app->theme().setMode(dark ? ThemeProvider::Mode::Dark : ThemeProvider::Mode::Light);
    const auto strings = lookupAppLocalizations(language);
    const auto backgroundIsDark = [](const QImage &image) {
        return QColor(image.pixel(4, image.height() - 4)).lightness() < 100;
    };

    QTRY_COMPARE(read(item(QStringLiteral("login-submit")), "text").toString(), strings->signIn());
    QCOMPARE(backgroundIsDark(shoot(QStringLiteral("login-signin"))), dark);

    click(item(QStringLiteral("loginTab1")));
    QTRY_VERIFY(item(QStringLiteral("signup-submit"))->isVisible());
    click(item(QStringLiteral("signup-submit")));
    QTRY_VERIFY(item(QStringLiteral("signup-email-error"))->isVisible());
    shoot(QStringLiteral("login-signup-checks"));

    click(item(QStringLiteral("method-passphraseSignup")));
    QTRY_COMPARE(stackDepth(), 1);
    QQuickItem *signup = item(QStringLiteral("passphraseSignupScreen"));
    QCOMPARE(backgroundIsDark(shoot(QStringLiteral("passphrase-signup-intro"))), dark);
    click(item(QStringLiteral("passphrase-generate"), signup));
    QTRY_VERIFY(item(QStringLiteral("passphraseDisclosure"), signup)->isVisible());
    shoot(QStringLiteral("passphrase-signup-disclosure"));
    click(item(QStringLiteral("passphrase-saved-check"), signup));
    click(item(QStringLiteral("passphrase-continue"), signup));
    QTRY_COMPARE(stackDepth(), 0);
    m_rig->app->account().logoutFromUi();
    QTRY_COMPARE(page(), QStringLiteral("login"));
    QTRY_VERIFY(item(QStringLiteral("method-passphraseLogin")));

    click(item(QStringLiteral("method-passphraseLogin")));
    QTRY_COMPARE(stackDepth(), 1);
    setText(QStringLiteral("passphrase-account-number"), QStringLiteral("K7M3-X4YA"));
    shoot(QStringLiteral("passphrase-login"));
    click(item(QStringLiteral("screenBack"), item(QStringLiteral("passphraseLoginScreen"))));
    QTRY_COMPARE(stackDepth(), 0);

    click(item(QStringLiteral("method-qrLogin")));
    QTRY_COMPARE(stackDepth(), 1);
    QTRY_VERIFY(item(QStringLiteral("qrWaiting"))->isVisible());
    QQuickItem *code = item(QStringLiteral("qrCode"));
    QTRY_COMPARE(read(item(QStringLiteral("qrCountdown")), "text").toString().isEmpty(), false);
    const QImage waiting = shoot(QStringLiteral("qr-waiting"));
    const QRectF area = code->mapRectToScene(QRectF(0, 0, code->width(), code->height()));
    const qreal ratio = waiting.devicePixelRatio();
    int darkModules = 0;
    int lightModules = 0;
    for (int y = int(area.top() * ratio); y < int(area.bottom() * ratio); y += 3) {
        for (int x = int(area.left() * ratio); x < int(area.right() * ratio); x += 3)
            (QColor(waiting.pixel(x, y)).lightness() < 60 ? darkModules : lightModules)++;
    }
    QVERIFY2(darkModules > 200 && lightModules > 200,
             qPrintable(QStringLiteral("%1 dark, %2 light").arg(darkModules).arg(lightModules)));
    click(item(QStringLiteral("screenBack"), item(QStringLiteral("qrLoginDisplayScreen"))));
    QTRY_COMPARE(stackDepth(), 0);

    m_server.forceStatus(QStringLiteral("/api/v1/auth/qr/start"), 429, 1);
    click(item(QStringLiteral("method-qrLogin")));
    QTRY_VERIFY(item(QStringLiteral("qrStatus")) && item(QStringLiteral("qrStatus"))->isVisible());
    QCOMPARE(read(item(QStringLiteral("qrStatusTitle")), "text").toString(), strings->qrLoginErrorTitle());
    shoot(QStringLiteral("qr-error"));
}

// Supplies main() with the application object that the window and the clipboard need. The moc
// output is included below because the class with Q_OBJECT is defined in a source file and not in
// a header.
QTEST_MAIN(TestLoginScreens)
#include "tst_login_screens.moc"
