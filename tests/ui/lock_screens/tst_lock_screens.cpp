// SPDX-License-Identifier: MIT
// The app lock's screens in the running application, driven with the mouse
// and keyboard by objectName: unlocking on the keypad, resetting a forgotten
// PIN, choosing a PIN from the security settings, and the check a screen
// runs before a sensitive action.
#include "services/lock/LockProvider.h"
#include "services/lock/PinDigest.h"
#include "services/tunnel/TunnelConfig.h"
#include "services/tunnel/TunnelProvider.h"

#include "support/UiAppRig.h"

#include <QQmlComponent>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
// Wording the tests compare letter for letter. The wrong-PIN text is expected on both the lock
// screen and the gate's prompt, and the format text on both the setup screen and that prompt, so
// rewording one screen alone breaks tests of the other.
const QString kWrongPin = QStringLiteral("Wrong PIN");
const QString kFormatError = QStringLiteral("PIN must be 4–6 digits.");
const QString kMismatch = QStringLiteral("PINs don't match. Try again.");
const QString kUnavailable = QStringLiteral("Not available on this device");
} // namespace

// Qt Test runs the private slots as test functions. A slot ending in _data supplies the rows for
// its namesake, and init() and cleanup() surround every row, so each row gets an application of
// its own. The helpers stand under plain private so that they are not run as tests. QVERIFY and
// its kin return from the function they stand in without a value, so helpers that use them must
// return void; openSecurity() and createGate() report failure with a null pointer instead.
class TestLockScreens : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keypadUnlocksAtTheFullPin_data();
    void keypadUnlocksAtTheFullPin();
    void wrongSixDigitsTellAndANewDigitClears();
    void backspaceRemovesTheLastDigit();
    void biometricUnlockIsTriedOnceAutomatically();
    void failedBiometricLeavesTheKeypadAndTheKeyRetries();
    void forgotPinSignsOutAndRemovesThePin();
    void unreadableLockStateOffersRetry();
    void unreadableLockStateAllowsSigningOut();

    void setupRefusesABadFormat_data();
    void setupRefusesABadFormat();
    void setupMismatchClearsTheConfirmFieldThenSaves();
    void switchingOnThenBackLeavesTheLockOff();
    void leavingSecurityShowsTheMainScreen_data();
    void leavingSecurityShowsTheMainScreen();
    void changingThePinAsksOnlyForTheNewOne();
    void disablingRemovesThePin();
    void policySheetStoresTheChoice();
    void biometricSwitchesWithoutUsableBiometrics();
    void biometricSwitchesFollowTheHost();
    void connectSwitchTurnsOffWhenVerificationIsGone();

    void gateWithoutPin_data();
    void gateWithoutPin();
    void gateWithBiometricSkipsThePrompt();
    void gateFallsBackToThePinPrompt();

private:
    // Must come before the rig starts: the lock state is expected to be in the store already when
    // the application reads it.
    void seedPin(const QString &pin);
    void startLocked(const QString &pin);
    void startUnlocked();
    void startUnlockedByBiometric();
    // Unlocks without the keypad, for tests about what follows.
    void unlockWithPin(const QString &pin);
    // Needs the main screen to be present already. Returns null if it is not, or if the security
    // screen does not settle in time.
    QQuickItem *openSecurity();
    // Returns null after logging the component's error if the QML cannot be created. The window's
    // content item owns the result, so tests do not delete it.
    QObject *createGate();

    // Null when the rig finds no such item. shown() is exactly this lookup, so what counts as
    // shown is decided by the rig's item().
    QQuickItem *item(const QString &name) const { return m_rig->item(name); }
    QVariant read(const QString &name, const char *property) const
    {
        // A missing item gives an invalid QVariant, which converts to an empty string, false or 0.
        // This lets conditions be polled while screens come and go: verifying() is false once the
        // lock screen has gone, and stackIdle() is true when there is no stack.
        QQuickItem *found = item(name);
        return found ? QQmlProperty::read(found, QString::fromLatin1(property)) : QVariant();
    }
    QString text(const QString &name) const { return read(name, "text").toString(); }
    bool shown(const QString &name) const { return item(name) != nullptr; }
    QString entered() const { return read(QStringLiteral("pinLockScreen"), "entered").toString(); }
    bool verifying() const { return read(QStringLiteral("pinLockScreen"), "verifying").toBool(); }
    int filledDots() const;
    void clickKey(QChar digit) const;
    void typeInto(const QString &field, const QString &keys);
    bool hasPinDigest();
    QString tileSubtitle(const QString &tile) const;
    // Items move while the main screen's stack animates; clicks wait for it.
    bool stackIdle() const { return !read(QStringLiteral("screenStack"), "busy").toBool(); }
    // A dialog or sheet that has finished opening (and so takes clicks).
    bool popupOpened(const QString &name) const
    {
        // Popups in Qt Quick Controls are QObjects, not QQuickItems, so item() cannot return them
        // and the window's object tree is searched instead.
        QObject *popup = m_rig->window()->findChild<QObject *>(name);
        return popup && popup->property("opened").toBool();
    }
    // A dialog or sheet that has finished closing (and no longer covers the
    // window).
    bool popupGone(const QString &name) const
    {
        // A popup that does not exist counts as gone, whereas popupOpened() needs one that exists
        // and has opened.
        QObject *popup = m_rig->window()->findChild<QObject *>(name);
        return !popup || !popup->property("visible").toBool();
    }

    std::unique_ptr<UiAppRig> m_rig;
};

void TestLockScreens::init()
{
    m_rig = std::make_unique<UiAppRig>();
}

void TestLockScreens::cleanup()
{
    // Runs after a failed test too, so no window or stored PIN carries over to the next one.
    m_rig.reset();
}

void TestLockScreens::seedPin(const QString &pin)
{
    // The digest is made with the very salt stored beside it. The two entries belong together: a
    // hash written with another salt would refuse the right PIN.
    const QString salt = PinDigest::newSalt();
    AwaitTask::run(m_rig->secure.write(LockProvider::PinSaltKey, salt));
    AwaitTask::run(m_rig->secure.write(LockProvider::PinHashKey, PinDigest::digest(pin, salt)));
}

void TestLockScreens::startLocked(const QString &pin)
{
    m_rig->seedSession();
    seedPin(pin);
    QVERIFY(m_rig->start());
    QVERIFY(QTest::qWaitForWindowExposed(m_rig->window()));
    // The gate naming its page and the page's items existing are separate events, so both are
    // awaited. Without the second wait, the first key click could find no key.
    QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("lock"));
    QTRY_VERIFY(shown(QStringLiteral("keypad-0")));
}

void TestLockScreens::startUnlocked()
{
    // No PIN is seeded, so a signed-in session alone should lead straight to the main screen, with
    // no lock page between.
    m_rig->seedSession();
    QVERIFY(m_rig->start());
    QVERIFY(QTest::qWaitForWindowExposed(m_rig->window()));
    QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("main"));
    QTRY_VERIFY(shown(QStringLiteral("mainScreen")));
}

// A PIN is set and biometric unlock succeeds: the lock screen's automatic
// attempt opens the main screen.
void TestLockScreens::startUnlockedByBiometric()
{
    // Preference and host answer are set before start() because the lock screen makes its attempt
    // unasked. startLocked() is no use here: it waits for the lock page, which a successful
    // attempt may already have replaced.
    m_rig->prefs.setBool(LockProvider::BiometricEnabledKey, true);
    m_rig->host.authAvailable = true;
    m_rig->host.authAnswer = true;
    m_rig->seedSession();
    seedPin(QStringLiteral("2580"));
    QVERIFY(m_rig->start());
    QVERIFY(QTest::qWaitForWindowExposed(m_rig->window()));
    QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("main"));
}

void TestLockScreens::unlockWithPin(const QString &pin)
{
    // Asks the lock provider directly, so the PIN has to be the seeded one. The wait for the main
    // screen's item matters to openSecurity(), which looks it up once and does not wait.
    QVERIFY(AwaitTask::run(m_rig->app->lock().tryUnlockWithPin(pin)));
    QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("main"));
    QTRY_VERIFY(shown(QStringLiteral("mainScreen")));
}

// Opened the way the settings page opens it: a URL pushed on the main
// screen's stack.
QQuickItem *TestLockScreens::openSecurity()
{
    QQuickItem *main = item(QStringLiteral("mainScreen"));
    if (!main)
        return nullptr;
    QVariant pushed;
    // Untyped parameters and return values of a QML function are QVariants to the meta-object
    // system, so the arguments are wrapped as QVariant; a plain QString argument would not match
    // the method.
    QMetaObject::invokeMethod(main, "openScreen", Q_RETURN_ARG(QVariant, pushed),
                              Q_ARG(QVariant, QStringLiteral("qrc:/Halvex/SecuritySettingsScreen.qml")),
                              Q_ARG(QVariant, QVariantMap()));
    // The switch can exist while the page is still sliding in, and a click aimed at a moving item
    // can miss. Both conditions must hold at the same moment.
    if (!QTest::qWaitFor([this] { return shown(QStringLiteral("appLockSwitch")) && stackIdle(); }))
        return nullptr;
    return item(QStringLiteral("securitySettingsScreen"));
}

// The local-authentication check placed in the window, as a screen would.
QObject *TestLockScreens::createGate()
{
    QQmlComponent component(&m_rig->app->engine(), QUrl(QStringLiteral("qrc:/Halvex/LocalAuthGate.qml")));
    // Creation is split in two so that the gate already has its parents when completeCreate()
    // finishes the bindings and runs its Component.onCompleted handlers.
    QObject *gate = component.beginCreate(m_rig->app->engine().rootContext());
    if (!gate) {
        qWarning() << component.errorString();
        return nullptr;
    }
    auto *gateItem = qobject_cast<QQuickItem *>(gate);
    // Two different parents are needed. The parent item puts the gate into the window's scene; the
    // QObject parent ties its lifetime to the window and places its popups in the object tree that
    // popupOpened() searches.
    gateItem->setParentItem(m_rig->window()->contentItem());
    gate->setParent(m_rig->window()->contentItem());
    component.completeCreate();
    return gate;
}

int TestLockScreens::filledDots() const
{
    QQuickItem *row = item(QStringLiteral("pinDotRow"));
    int filled = 0;
    // Looks at direct children and filters by name, so other items in the row are not counted.
    // With no row on screen the loop has nothing to visit and the result is 0.
    for (QQuickItem *dot : row ? row->childItems() : QList<QQuickItem *>()) {
        if (dot->objectName() == QStringLiteral("pinDot") && dot->property("filled").toBool())
            ++filled;
    }
    return filled;
}

// Presses a key and waits for a PIN check it may have started to finish.
void TestLockScreens::clickKey(QChar digit) const
{
    QVERIFY(m_rig->click(QStringLiteral("keypad-") + digit));
    // The right last digit may already have left the lock page, and then there is nothing to wait
    // for. Otherwise the wait keeps the next digit from arriving during a check and lets callers
    // read the result at once.
    if (m_rig->gatePage() == QStringLiteral("lock"))
        QTRY_VERIFY(!verifying());
}

void TestLockScreens::typeInto(const QString &field, const QString &keys)
{
    // Types after whatever the field already holds, and the final comparison covers the whole
    // text, so the field must be empty beforehand. Keys go to the window, which passes them to the
    // focused item; hence the wait for active focus.
    QQuickItem *target = item(field);
    QVERIFY2(target, qPrintable(field));
    target->forceActiveFocus();
    QTRY_VERIFY(target->hasActiveFocus());
    for (const QChar key : keys)
        QTest::keyClick(m_rig->window(), key.toLatin1());
    QCOMPARE(target->property("text").toString(), keys);
}

bool TestLockScreens::hasPinDigest()
{
    // Reads the secure store itself rather than asking the lock provider, so a test can tell a PIN
    // removed from storage from one merely forgotten in memory.
    const SecureStoreResult stored = AwaitTask::run(m_rig->secure.read(LockProvider::PinHashKey));
    return stored.ok();
}

void TestLockScreens::keypadUnlocksAtTheFullPin_data()
{
    QTest::addColumn<QString>("pin");
    QTest::addColumn<int>("silentFailures");
    // silentFailures counts the wrong checks before the last digit. For 4826 the first check is
    // the fourth digit, which already matches: 0. For 482615 the entries 4826 and 48261 are
    // checked and refused before the sixth digit matches: 2.
    QTest::newRow("four digits") << QStringLiteral("4826") << 0;
    QTest::newRow("six digits") << QStringLiteral("482615") << 2;
}

// From the fourth digit on every digit checks the PIN; shorter wrong
// entries say nothing and keep the digits.
void TestLockScreens::keypadUnlocksAtTheFullPin()
{
    QFETCH(QString, pin);
    QFETCH(int, silentFailures);
    startLocked(pin);
    // The second argument of pinChecked, index 1 below, is whether the PIN was right.
    QSignalSpy checks(&m_rig->app->lock(), &LockProvider::pinChecked);

    // Stops one digit short of the PIN. clickKey() has waited out a check before the comparisons,
    // so a refused four- or five-digit entry is seen to leave digits, dots and error text
    // untouched.
    for (int i = 0; i < pin.size() - 1; ++i) {
        clickKey(pin.at(i));
        QCOMPARE(entered(), pin.left(i + 1));
        QCOMPARE(filledDots(), i + 1);
        QCOMPARE(text(QStringLiteral("pinLockError")), QString());
        QCOMPARE(m_rig->gatePage(), QStringLiteral("lock"));
    }
    QCOMPARE(checks.size(), silentFailures);
    for (const QList<QVariant> &check : checks)
        QCOMPARE(check.at(1).toBool(), false);

    // The last digit adds exactly one more check, the successful one: 0 + 1 for the four-digit
    // PIN, 2 + 1 for the six-digit one.
    QVERIFY(m_rig->click(QStringLiteral("keypad-") + pin.back()));
    QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("main"));
    QCOMPARE(checks.size(), silentFailures + 1);
    QCOMPARE(checks.last().at(1).toBool(), true);
    QVERIFY(!m_rig->app->lock().locked());
}

void TestLockScreens::wrongSixDigitsTellAndANewDigitClears()
{
    startLocked(QStringLiteral("135790"));
    // The fourth and fifth zero are refused silently. The sixth makes the entry as long as a PIN
    // can be, so this refusal is told to the user and empties the entry.
    for (const QChar digit : QStringLiteral("000000"))
        clickKey(digit);

    QCOMPARE(text(QStringLiteral("pinLockError")), kWrongPin);
    QCOMPARE(entered(), QString());
    QCOMPARE(filledDots(), 0);
    // Read without waiting, while the shake should still be running; a slow step put before this
    // line could miss it. The row must then really move and come to rest at exactly 0, not merely
    // near it.
    QVERIFY(read(QStringLiteral("pinLockScreen"), "shaking").toBool());
    QTRY_VERIFY(read(QStringLiteral("pinDotRow"), "shakeOffset").toReal() > 0);
    QTRY_VERIFY(!read(QStringLiteral("pinLockScreen"), "shaking").toBool());
    QTRY_COMPARE(read(QStringLiteral("pinDotRow"), "shakeOffset").toReal(), 0.0);
    QCOMPARE(m_rig->gatePage(), QStringLiteral("lock"));

    // The message stays until the user types again, and the digit that clears it also counts as
    // the first of the new entry.
    clickKey(u'1');
    QCOMPARE(text(QStringLiteral("pinLockError")), QString());
    QCOMPARE(entered(), QStringLiteral("1"));
    QCOMPARE(filledDots(), 1);
}

void TestLockScreens::backspaceRemovesTheLastDigit()
{
    startLocked(QStringLiteral("2580"));
    clickKey(u'2');
    clickKey(u'5');
    QVERIFY(m_rig->click(QStringLiteral("keypad-backspace")));
    QCOMPARE(entered(), QStringLiteral("2"));
    // The first of these two clicks empties the entry and the second falls on an empty one, which
    // must be harmless. Typing the whole PIN afterwards proves that nothing was left over: a stray
    // 2 would make the fourth entry 2258.
    QVERIFY(m_rig->click(QStringLiteral("keypad-backspace")));
    QVERIFY(m_rig->click(QStringLiteral("keypad-backspace")));
    QCOMPARE(entered(), QString());
    for (const QChar digit : QStringLiteral("2580"))
        clickKey(digit);
    QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("main"));
}

void TestLockScreens::biometricUnlockIsTriedOnceAutomatically()
{
    startUnlockedByBiometric();
    // A single request to the host did the unlocking; a repeated attempt would show the user a
    // second system prompt.
    QCOMPARE(m_rig->host.authCalls, 1);
}

void TestLockScreens::failedBiometricLeavesTheKeypadAndTheKeyRetries()
{
    m_rig->prefs.setBool(LockProvider::BiometricEnabledKey, true);
    m_rig->host.authAvailable = true;
    m_rig->host.authAnswer = false;
    startLocked(QStringLiteral("2580"));
    // Waits for the request and then for the screen to note it as tried. A refused automatic
    // attempt is no wrong PIN, so no error is shown, and the biometric key stays for another go.
    QTRY_COMPARE(m_rig->host.authCalls, 1);
    QTRY_VERIFY(read(QStringLiteral("pinLockScreen"), "biometricTried").toBool());
    QCOMPARE(text(QStringLiteral("pinLockError")), QString());
    QVERIFY(shown(QStringLiteral("keypad-biometric")));

    // Later rebuilds make no further attempt of their own.
    emit m_rig->app->lock().changed();
    // That nothing happens cannot be polled for, so the event loop gets a short fixed time in
    // which an unwanted second attempt could show itself.
    QTest::qWait(50);
    QCOMPARE(m_rig->host.authCalls, 1);

    // Now the host would agree, and tapping the key makes the second request: one automatic plus
    // one by hand gives 2.
    m_rig->host.authAnswer = true;
    QVERIFY(m_rig->click(QStringLiteral("keypad-biometric")));
    QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("main"));
    QCOMPARE(m_rig->host.authCalls, 2);
}

void TestLockScreens::forgotPinSignsOutAndRemovesThePin()
{
    TunnelConfig saved;
    saved.server = QStringLiteral("vpn.example.org:443");
    // The saved tunnels are stored as a JSON array, built here by hand around a single
    // configuration.
    m_rig->prefs.setString(QStringLiteral("saved_configs"), QStringLiteral("[") + saved.toJson() + QStringLiteral("]"));
    startLocked(QStringLiteral("2580"));
    // The configuration must be seen loaded first. Otherwise the empty list at the end could
    // simply mean it had never been read.
    QTRY_COMPARE(m_rig->app->tunnel().configs().size(), 1);
    QVERIFY(m_rig->click(QStringLiteral("forgotPinButton")));
    QTRY_VERIFY(popupOpened(QStringLiteral("forgotPinDialog")));
    QVERIFY(m_rig->click(QStringLiteral("forgotPinConfirm")));

    QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("login"));
    // The account, the lock, both stored PIN entries and the saved tunnels must go together. Store
    // entries are checked as well as the provider's state, since a digest left behind would be
    // read again at the next start.
    QTRY_VERIFY(!m_rig->app->lock().pinSet());
    QVERIFY(!m_rig->app->lock().locked());
    QVERIFY(!m_rig->app->account().signedIn());
    QVERIFY(!hasPinDigest());
    QVERIFY(!AwaitTask::run(m_rig->secure.read(LockProvider::PinSaltKey)).ok());
    QVERIFY(m_rig->app->tunnel().configs().isEmpty());
}

// A keyring that will not answer at start: never an endless spinner and
// never the main screen (the PIN's state is unknown), but a message and a
// retry that works once the keyring answers.
void TestLockScreens::unreadableLockStateOffersRetry()
{
    m_rig->seedSession();
    seedPin(QStringLiteral("2580"));
    // Set after seedPin(), so the PIN is stored but its hash cannot be read.
    m_rig->secure.failReadsOf(LockProvider::PinHashKey, SecureStoreResult::Status::AccessDenied);
    QVERIFY(m_rig->start());
    QVERIFY(QTest::qWaitForWindowExposed(m_rig->window()));
    QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("lockError"));
    QTRY_VERIFY(shown(QStringLiteral("lockLoadErrorText")));
    QCOMPARE(
        text(QStringLiteral("lockLoadErrorText")),
        QStringLiteral("The app lock couldn't be read from the system keyring. Unlock the keyring, then try again."));
    QVERIFY(!shown(QStringLiteral("mainScreen")));

    // Still refused: the page stays.
    QVERIFY(m_rig->click(QStringLiteral("lockLoadRetry")));
    QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("lockError"));

    // Status Ok lifts the refusal. The seeded hash becomes readable, so this retry must end at the
    // keypad and not at the main screen.
    m_rig->secure.failReadsOf(LockProvider::PinHashKey, SecureStoreResult::Status::Ok);
    QVERIFY(m_rig->click(QStringLiteral("lockLoadRetry")));
    QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("lock"));
    QTRY_VERIFY(shown(QStringLiteral("keypad-0")));
}

// A keyring that refuses (a missing one is no lock at all, see tst_app_gate).
void TestLockScreens::unreadableLockStateAllowsSigningOut()
{
    m_rig->seedSession();
    // No PIN is seeded here: the refused read alone must bring up the error page, because the
    // application cannot tell whether a PIN exists.
    m_rig->secure.failReadsOf(LockProvider::PinHashKey, SecureStoreResult::Status::AccessDenied);
    QVERIFY(m_rig->start());
    QVERIFY(QTest::qWaitForWindowExposed(m_rig->window()));
    QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("lockError"));
    QTRY_VERIFY(shown(QStringLiteral("lockLoadSignOut")));
    QVERIFY(m_rig->click(QStringLiteral("lockLoadSignOut")));
    QTRY_COMPARE_WITH_TIMEOUT(m_rig->gatePage(), QStringLiteral("login"), 10000);
    QVERIFY(!m_rig->app->account().signedIn());
}

void TestLockScreens::setupRefusesABadFormat_data()
{
    QTest::addColumn<QString>("entry");
    // One row has a valid length but a letter in it, the other has digits alone but is one short
    // of the minimum of four.
    QTest::newRow("letters") << QStringLiteral("12a4");
    QTest::newRow("three digits") << QStringLiteral("123");
}

void TestLockScreens::setupRefusesABadFormat()
{
    QFETCH(QString, entry);
    startUnlocked();
    QVERIFY(openSecurity());
    QVERIFY(m_rig->click(QStringLiteral("appLockSwitch")));
    QTRY_VERIFY(shown(QStringLiteral("pinSetupField")));
    QTRY_VERIFY(stackIdle());

    // typeInto() also proves that the field accepts 12a4 as typed, so it is the check behind the
    // button that refuses it, not the input field.
    typeInto(QStringLiteral("pinSetupField"), entry);
    QVERIFY(m_rig->click(QStringLiteral("pinSetupNext")));
    // Read without waiting, so the format check has to be finished within the click. The confirm
    // field must stay away, and nothing may be saved.
    QCOMPARE(text(QStringLiteral("pinSetupError")), kFormatError);
    QVERIFY(shown(QStringLiteral("pinSetupField")));
    QVERIFY(!shown(QStringLiteral("pinConfirmField")));
    QVERIFY(!m_rig->app->lock().pinSet());
}

void TestLockScreens::setupMismatchClearsTheConfirmFieldThenSaves()
{
    startUnlocked();
    QVERIFY(openSecurity());
    QVERIFY(m_rig->click(QStringLiteral("appLockSwitch")));
    QTRY_VERIFY(shown(QStringLiteral("pinSetupField")));
    QTRY_VERIFY(stackIdle());

    typeInto(QStringLiteral("pinSetupField"), QStringLiteral("1234"));
    QVERIFY(m_rig->click(QStringLiteral("pinSetupNext")));
    QTRY_VERIFY(shown(QStringLiteral("pinConfirmField")));
    QCOMPARE(text(QStringLiteral("pinSetupError")), QString());

    typeInto(QStringLiteral("pinConfirmField"), QStringLiteral("4321"));
    QVERIFY(m_rig->click(QStringLiteral("pinSetupSave")));
    // After a mismatch the screen stays on the confirm step and empties that field, while the
    // first entry, 1234, is kept. That is why typing 1234 once more is enough to save below.
    QCOMPARE(text(QStringLiteral("pinSetupError")), kMismatch);
    QCOMPARE(text(QStringLiteral("pinConfirmField")), QString());
    QVERIFY(shown(QStringLiteral("pinConfirmField")));
    QVERIFY(!m_rig->app->lock().pinSet());

    typeInto(QStringLiteral("pinConfirmField"), QStringLiteral("1234"));
    // Return must do the same as the save button. The test for changing the PIN mixes the two the
    // other way round: Return on the first field, the button on the second.
    QTest::keyClick(m_rig->window(), Qt::Key_Return);
    QTRY_VERIFY(m_rig->app->lock().pinSet());
    QTRY_COMPARE(text(QStringLiteral("snackbarText")), QStringLiteral("App lock enabled"));
    QTRY_VERIFY(!shown(QStringLiteral("pinSetupScreen")));
    // The switch is on because a PIN now exists, and the row for changing it and the note about
    // recovery appear along with it.
    QTRY_VERIFY(read(QStringLiteral("appLockSwitch"), "checked").toBool());
    QVERIFY(shown(QStringLiteral("changePinRow")));
    QVERIFY(shown(QStringLiteral("noRecoveryNote")));
    // The stored PIN is the one chosen, and the app is not locked by it.
    QVERIFY(!m_rig->app->lock().locked());
    QVERIFY(AwaitTask::run(m_rig->app->lock().tryUnlockWithPin(QStringLiteral("1234"))));
    QVERIFY(!AwaitTask::run(m_rig->app->lock().tryUnlockWithPin(QStringLiteral("4321"))));
}

void TestLockScreens::switchingOnThenBackLeavesTheLockOff()
{
    startUnlocked();
    QVERIFY(openSecurity());
    QVERIFY(m_rig->click(QStringLiteral("appLockSwitch")));
    QTRY_VERIFY(shown(QStringLiteral("pinSetupField")));
    QTRY_VERIFY(stackIdle());
    // Waits until the security page is out of sight; otherwise the check after going back could be
    // met by the page that had not left yet.
    QTRY_VERIFY(!shown(QStringLiteral("appLockSwitch")));
    QVERIFY(m_rig->click(QStringLiteral("screenBack")));

    QTRY_VERIFY(shown(QStringLiteral("appLockSwitch")));
    QTRY_VERIFY(!shown(QStringLiteral("pinSetupScreen")));
    // The switch reflects whether a PIN is stored, not that it was clicked, so abandoning the
    // setup must show it off again.
    QCOMPARE(read(QStringLiteral("appLockSwitch"), "checked").toBool(), false);
    QVERIFY(!m_rig->app->lock().pinSet());
    QVERIFY(!shown(QStringLiteral("changePinRow")));
    QVERIFY(!hasPinDigest());
}

void TestLockScreens::leavingSecurityShowsTheMainScreen_data()
{
    QTest::addColumn<bool>("byNavigator");
    QTest::newRow("back arrow") << false;
    QTest::newRow("main screen's closeScreen") << true;
}

void TestLockScreens::leavingSecurityShowsTheMainScreen()
{
    QFETCH(bool, byNavigator);
    startUnlocked();
    QVERIFY(openSecurity());
    // The security page is the only one on the stack. Leaving it must therefore take the stack
    // away too, which the last line checks, or an empty stack would be left over the main screen.
    QCOMPARE(read(QStringLiteral("screenStack"), "depth").toInt(), 1);
    if (byNavigator)
        QVERIFY(QMetaObject::invokeMethod(item(QStringLiteral("mainScreen")), "closeScreen"));
    else
        QVERIFY(m_rig->click(QStringLiteral("screenBack")));
    QTRY_VERIFY(!shown(QStringLiteral("securitySettingsScreen")));
    QTRY_VERIFY(!shown(QStringLiteral("screenStack")));
}

void TestLockScreens::changingThePinAsksOnlyForTheNewOne()
{
    startLocked(QStringLiteral("2580"));
    unlockWithPin(QStringLiteral("2580"));
    QVERIFY(openSecurity());
    QVERIFY(m_rig->click(QStringLiteral("changePinRow")));
    QTRY_VERIFY(shown(QStringLiteral("pinSetupField")));
    QTRY_VERIFY(stackIdle());

    // Goes from four digits to six, so the length of the old PIN must not limit the new one. The
    // setup starts at the new PIN without asking for the old.
    typeInto(QStringLiteral("pinSetupField"), QStringLiteral("975310"));
    QTest::keyClick(m_rig->window(), Qt::Key_Return);
    QTRY_VERIFY(shown(QStringLiteral("pinConfirmField")));
    typeInto(QStringLiteral("pinConfirmField"), QStringLiteral("975310"));
    QVERIFY(m_rig->click(QStringLiteral("pinSetupSave")));

    QTRY_COMPARE(text(QStringLiteral("snackbarText")), QStringLiteral("PIN updated"));
    QTRY_VERIFY(shown(QStringLiteral("appLockSwitch")));
    QVERIFY(m_rig->app->lock().pinSet());
    QVERIFY(!m_rig->app->lock().locked());
    // Both directions are tested: the old PIN must stop working as well as the new one start,
    // which shows the stored digest was replaced.
    QVERIFY(!AwaitTask::run(m_rig->app->lock().tryUnlockWithPin(QStringLiteral("2580"))));
    QVERIFY(AwaitTask::run(m_rig->app->lock().tryUnlockWithPin(QStringLiteral("975310"))));
    // The message goes after two seconds.
    QTRY_VERIFY_WITH_TIMEOUT(popupGone(QStringLiteral("securitySnackbar")), 4000);
}

void TestLockScreens::disablingRemovesThePin()
{
    // Turned on beforehand so that the end of the test can show that removing the PIN switches
    // biometric unlock off too.
    m_rig->prefs.setBool(LockProvider::BiometricEnabledKey, true);
    startLocked(QStringLiteral("2580"));
    unlockWithPin(QStringLiteral("2580"));
    QVERIFY(openSecurity());
    QVERIFY(read(QStringLiteral("appLockSwitch"), "checked").toBool());

    // Cancel keeps the PIN.
    QVERIFY(m_rig->click(QStringLiteral("appLockSwitch")));
    QTRY_VERIFY(popupOpened(QStringLiteral("disableLockDialog")));
    // The click only asks. Until the dialog is confirmed the PIN is still there, so the switch
    // must keep showing on.
    QCOMPARE(read(QStringLiteral("appLockSwitch"), "checked").toBool(), true);
    QVERIFY(m_rig->click(QStringLiteral("disableLockCancel")));
    // A dialog still closing covers the window and would swallow the next click on the switch.
    QTRY_VERIFY(popupGone(QStringLiteral("disableLockDialog")));
    QVERIFY(m_rig->app->lock().pinSet());

    QVERIFY(m_rig->click(QStringLiteral("appLockSwitch")));
    QTRY_VERIFY(popupOpened(QStringLiteral("disableLockDialog")));
    QVERIFY(m_rig->click(QStringLiteral("disableLockConfirm")));
    QTRY_VERIFY(!m_rig->app->lock().pinSet());
    QVERIFY(!m_rig->app->lock().biometricEnabled());
    QVERIFY(!hasPinDigest());
    QTRY_COMPARE(read(QStringLiteral("appLockSwitch"), "checked").toBool(), false);
    QTRY_VERIFY(!shown(QStringLiteral("noRecoveryNote")));
}

void TestLockScreens::policySheetStoresTheChoice()
{
    startLocked(QStringLiteral("2580"));
    unlockWithPin(QStringLiteral("2580"));
    QVERIFY(openSecurity());
    QCOMPARE(text(QStringLiteral("lockPolicyValue")), QStringLiteral("Immediately on background"));

    QVERIFY(m_rig->click(QStringLiteral("lockPolicyRow")));
    // The options exist before the sheet has finished opening. Their state can be read at once,
    // but the click has to wait for the sheet to stop moving.
    QTRY_VERIFY(shown(QStringLiteral("lockPolicyOption-4")));
    QVERIFY(item(QStringLiteral("lockPolicyOption-0"))->property("checked").toBool());
    QVERIFY(!item(QStringLiteral("lockPolicyOption-2"))->property("checked").toBool());
    QTRY_VERIFY(popupOpened(QStringLiteral("lockPolicySheet")));
    QVERIFY(m_rig->click(QStringLiteral("lockPolicyOption-2")));

    // Option 2 stands for five minutes. The choice is checked in three places: the provider's
    // policy, the text 5m in the preferences and the wording on the settings row.
    QTRY_COMPARE(m_rig->app->lock().policy(), LockPolicy::After5m);
    QCOMPARE(m_rig->prefs.string(LockProvider::PolicyKey).value_or(QString()), QStringLiteral("5m"));
    QTRY_VERIFY(popupGone(QStringLiteral("lockPolicySheet")));
    QCOMPARE(text(QStringLiteral("lockPolicyValue")), QStringLiteral("After 5 minutes"));
}

void TestLockScreens::biometricSwitchesWithoutUsableBiometrics()
{
    // The host reports support but names no method. The test below that follows the host passes a
    // list with one entry and expects the switches to become usable.
    m_rig->host.authAvailable = true; // supported, but nothing enrolled
    startLocked(QStringLiteral("2580"));
    unlockWithPin(QStringLiteral("2580"));
    QVERIFY(openSecurity());

    for (const QString &name : {QStringLiteral("biometricUnlockSwitch"), QStringLiteral("biometricConnectSwitch")}) {
        QQuickItem *toggle = item(name);
        QVERIFY2(toggle, qPrintable(name));
        QVERIFY(!toggle->isEnabled());
        // The click is delivered to a disabled switch on purpose, to show that it changes nothing.
        QVERIFY(m_rig->click(name));
        QVERIFY(!toggle->property("checked").toBool());
    }
    for (const QString &tile : {QStringLiteral("biometricUnlockTile"), QStringLiteral("biometricConnectTile")}) {
        QQuickItem *subtitle = nullptr;
        for (QQuickItem *found : item(tile)->findChildren<QQuickItem *>(QStringLiteral("tileSubtitle")))
            subtitle = found;
        QVERIFY(subtitle);
        QCOMPARE(subtitle->property("text").toString(), kUnavailable);
    }
    QVERIFY(!m_rig->app->lock().biometricEnabled());
    QVERIFY(!m_rig->app->lock().requireBiometricOnConnect());
}

QString TestLockScreens::tileSubtitle(const QString &tile) const
{
    QQuickItem *found = item(tile);
    // Gives an empty string for a missing tile or subtitle. Should several items in the tile carry
    // the name, the last one found is used.
    if (!found)
        return {};
    QQuickItem *subtitle = nullptr;
    for (QQuickItem *candidate : found->findChildren<QQuickItem *>(QStringLiteral("tileSubtitle")))
        subtitle = candidate;
    return subtitle ? subtitle->property("text").toString() : QString();
}

// Guards against switches that keep the first answer of a host which finds
// out only after a look (polkit over the bus): they ask the host to look
// when they appear and follow its answer.
void TestLockScreens::biometricSwitchesFollowTheHost()
{
    startLocked(QStringLiteral("2580"));
    unlockWithPin(QStringLiteral("2580"));
    // Compared with "more than" below, since several switches may each ask the host as they
    // appear.
    const int refreshesBefore = m_rig->host.authRefreshes;
    QVERIFY(openSecurity());
    QVERIFY(m_rig->host.authRefreshes > refreshesBefore);
    QVERIFY(!item(QStringLiteral("biometricConnectSwitch"))->isEnabled());
    QCOMPARE(tileSubtitle(QStringLiteral("biometricConnectTile")), kUnavailable);

    // The answer changes while the page is open. Switches and subtitles must follow it without the
    // page being opened again.
    m_rig->host.setLocalAuth(true, {QStringLiteral("system")});
    for (const QString &name : {QStringLiteral("biometricUnlockSwitch"), QStringLiteral("biometricConnectSwitch")})
        QTRY_VERIFY2(item(name)->isEnabled(), qPrintable(name));
    QCOMPARE(tileSubtitle(QStringLiteral("biometricUnlockTile")),
             QStringLiteral("Use Touch ID / Face ID instead of typing the PIN"));
    QCOMPARE(tileSubtitle(QStringLiteral("biometricConnectTile")),
             QStringLiteral("Require fingerprint or face before starting the tunnel."));

    QVERIFY(m_rig->click(QStringLiteral("biometricConnectSwitch")));
    QTRY_VERIFY(m_rig->app->lock().requireBiometricOnConnect());
    QVERIFY(m_rig->click(QStringLiteral("biometricUnlockSwitch")));
    QTRY_VERIFY(m_rig->app->lock().biometricEnabled());
    // value_or(false) makes an unset preference fail here, so the choice must really have been
    // written.
    QVERIFY(m_rig->prefs.boolean(LockProvider::RequireBiometricOnConnectKey).value_or(false));
}

// Guards against a user locked out of connecting: verification before
// connect was turned on, then the system lost it; the switch still turns
// off (but cannot be turned on again).
void TestLockScreens::connectSwitchTurnsOffWhenVerificationIsGone()
{
    m_rig->prefs.setBool(LockProvider::RequireBiometricOnConnectKey, true);
    startUnlocked();
    QVERIFY(openSecurity());
    QQuickItem *toggle = item(QStringLiteral("biometricConnectSwitch"));
    QVERIFY(toggle);
    QCOMPARE(tileSubtitle(QStringLiteral("biometricConnectTile")), kUnavailable);
    QVERIFY(toggle->property("checked").toBool());
    // Verification is unavailable, yet the switch stays usable because it is on. Once it is off,
    // nothing keeps it enabled and a further click must have no effect.
    QVERIFY(toggle->isEnabled());

    QVERIFY(m_rig->click(QStringLiteral("biometricConnectSwitch")));
    QTRY_VERIFY(!m_rig->app->lock().requireBiometricOnConnect());
    // value_or(true) makes a missing entry fail, so an explicit false has to be stored.
    QVERIFY(!m_rig->prefs.boolean(LockProvider::RequireBiometricOnConnectKey).value_or(true));
    QTRY_VERIFY(!toggle->isEnabled());
    QVERIFY(m_rig->click(QStringLiteral("biometricConnectSwitch")));
    QVERIFY(!m_rig->app->lock().requireBiometricOnConnect());
}

void TestLockScreens::gateWithoutPin_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("allowed");
    // With no PIN there is nothing to verify against, so the user decides: each row pairs a button
    // with the result the gate must report.
    QTest::newRow("cancel") << QStringLiteral("localAuthCancel") << false;
    QTest::newRow("continue anyway") << QStringLiteral("localAuthContinue") << true;
}

void TestLockScreens::gateWithoutPin()
{
    QFETCH(QString, button);
    QFETCH(bool, allowed);
    startUnlocked();
    QObject *gate = createGate();
    QVERIFY(gate);
    // The signal is declared in QML and has no C++ member to point to, hence the SIGNAL() string.
    // The spy is attached before run() so that an early result is not missed.
    QSignalSpy finished(gate, SIGNAL(finished(bool)));
    QMetaObject::invokeMethod(gate, "run", Q_ARG(QVariant, QStringLiteral("Approve sign-in?")));

    QTRY_VERIFY(popupOpened(QStringLiteral("localAuthNoLockDialog")));
    QVERIFY(m_rig->click(button));
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), allowed);
    QVERIFY(!shown(QStringLiteral("pinPromptField")));
    // Without a PIN the gate must settle the matter in its dialog alone, with neither a PIN prompt
    // nor a request to the host.
    QCOMPARE(m_rig->host.authCalls, 0);
}

void TestLockScreens::gateWithBiometricSkipsThePrompt()
{
    startUnlockedByBiometric();
    // The automatic unlock has already used one request, so the gate's own is counted from here.
    const int callsBefore = m_rig->host.authCalls;

    QObject *gate = createGate();
    QVERIFY(gate);
    QSignalSpy finished(gate, SIGNAL(finished(bool)));
    QMetaObject::invokeMethod(gate, "run", Q_ARG(QVariant, QStringLiteral("Approve sign-in?")));
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(m_rig->host.authCalls, callsBefore + 1);
    QVERIFY(!shown(QStringLiteral("pinPromptField")));
    QVERIFY(!shown(QStringLiteral("localAuthNoLockDialog")));
}

// A refused verification, then the PIN prompt: a short entry, a wrong PIN
// and the right one.
void TestLockScreens::gateFallsBackToThePinPrompt()
{
    m_rig->prefs.setBool(LockProvider::BiometricEnabledKey, true);
    m_rig->host.authAvailable = true;
    m_rig->host.authAnswer = false;
    startLocked(QStringLiteral("2580"));
    unlockWithPin(QStringLiteral("2580"));
    const int callsBefore = m_rig->host.authCalls;

    QObject *gate = createGate();
    QVERIFY(gate);
    QSignalSpy finished(gate, SIGNAL(finished(bool)));
    QMetaObject::invokeMethod(gate, "run", Q_ARG(QVariant, QStringLiteral("Approve sign-in?")));
    QTRY_VERIFY(popupOpened(QStringLiteral("pinPromptDialog")));
    // The gate asked the host once, was refused, and turned to the PIN instead of reporting
    // failure.
    QCOMPARE(m_rig->host.authCalls, callsBefore + 1);

    typeInto(QStringLiteral("pinPromptField"), QStringLiteral("123"));
    QVERIFY(m_rig->click(QStringLiteral("pinPromptNext")));
    QCOMPARE(text(QStringLiteral("pinPromptError")), kFormatError);

    QQuickItem *field = item(QStringLiteral("pinPromptField"));
    // The dialog is not relied on to empty a field whose format it refused. Left in place, 123
    // would turn the next entry into 1230000 and fail the comparison in typeInto().
    QVERIFY(QQmlProperty::write(field, QStringLiteral("text"), QString()));
    typeInto(QStringLiteral("pinPromptField"), QStringLiteral("0000"));
    QVERIFY(m_rig->click(QStringLiteral("pinPromptNext")));
    // 0000 has a valid format, so it reaches the real check and is refused as wrong. This time the
    // prompt empties the field itself, and the right PIN can be typed straight after.
    QTRY_COMPARE(text(QStringLiteral("pinPromptError")), kWrongPin);
    QCOMPARE(text(QStringLiteral("pinPromptField")), QString());
    // Neither refusal ends the check: finished is emitted once, with the final answer, so the
    // waiting screen does not act on a mistyped PIN.
    QCOMPARE(finished.size(), 0);

    typeInto(QStringLiteral("pinPromptField"), QStringLiteral("2580"));
    QTest::keyClick(m_rig->window(), Qt::Key_Return);
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QTRY_VERIFY(!shown(QStringLiteral("pinPromptField")));
}

// Supplies main(), which creates the application object and runs the slots. The class is declared
// in a .cpp file, so moc's output has to be included below it.
QTEST_MAIN(TestLockScreens)
#include "tst_lock_screens.moc"
