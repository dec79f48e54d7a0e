// SPDX-License-Identifier: MIT
// Screens whose texts were once written inline in Russian, opened in a
// language other than Russian with everything they can show on screen:
// checks, questions, transient messages, tooltips and accessible names. A
// text with a Cyrillic letter in it is a text that skipped the string table.
#include "services/host/UserAgent.h"
#include "services/locale/LocaleProvider.h"

#include "support/AccountUiDriver.h"
#include "support/WindowPictures.h"

#include <QAccessible>
#include <QQmlContext>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QtTest>

#include <functional>
#include <memory>

// Runs a table of scenarios, each played once per language. For a row, init resets the shared
// server and starts a fresh app driver, the test sets the language, and the scenario clicks its
// way to a screen through the helper methods. The visible item tree and the accessibility tree are
// then walked into one list, and the row fails if that list holds anything. Helpers report failure
// through QtTest's current-test flag rather than a return value, so callers must check it after
// each step. Openers of inner screens rely on an earlier step having brought up the screen they
// click on.
class TestScreenLanguages;
using Scenario = std::function<void(TestScreenLanguages &)>;
// Lets a std::function travel through QtTest's data table: addColumn and QFETCH need the type
// known to QVariant.
Q_DECLARE_METATYPE(Scenario)

// A step of a scenario; a failed one ends the scenario there.
#define STEP(call)                                                                                                     \
    do {                                                                                                               \
        call;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

namespace {

bool hasCyrillic(const QString &text)
{
    // One letter in the Cyrillic block is enough: "OK, Да" counts because Д is U+0414. An empty
    // string gives false, so properties that are missing or unset add nothing to the list.
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF; });
}

QString describe(const QObject *object)
{
    // Unnamed objects are reported by class alone, so an objectName in the QML makes a finding
    // much easier to locate. The object must not be null.
    const QString name = object->objectName();
    return QString::fromLatin1(object->metaObject()->className())
           + (name.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(name));
}

// Reads a string property only where the object has one: a QML property
// read of a missing name would only give an invalid value, but this keeps
// user input (a password field's text is never Russian anyway) beside the
// point.
void readText(QObject *object, const char *property, const QString &where, QStringList &out)
{
    const QVariant value = QQmlProperty::read(object, QString::fromLatin1(property));
    if (value.typeId() == QMetaType::QString && hasCyrillic(value.toString()))
        out << QStringLiteral("%1 %2: %3").arg(where, QString::fromLatin1(property), value.toString());
}

// What a visible item shows: its text and placeholder, and the tooltip a
// button carries (shown on hover, so not in the tree until then).
void collectShown(QQuickItem *item, QStringList &out)
{
    // Stops the whole branch, not just this item. That matters for opacity, which is the item's
    // own value: a child of a fully transparent parent still reports 1, and only this early return
    // keeps it out.
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    const QString where = describe(item);
    readText(item, "text", where, out);
    readText(item, "placeholderText", where, out);
    if (item->inherits("QQuickAbstractButton")) {
        // ToolTip is an attached property, so its name resolves only through the imports of the
        // item's own QML context. Without that context the read finds nothing and a Russian
        // tooltip would go unreported.
        const QVariant tip = QQmlProperty::read(item, QStringLiteral("ToolTip.text"), qmlContext(item));
        if (hasCyrillic(tip.toString()))
            out << QStringLiteral("%1 ToolTip.text: %2").arg(where, tip.toString());
    }
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        collectShown(child, out);
}

// What a screen reader is told: names and descriptions of the whole tree.
void collectAccessible(QAccessibleInterface *node, QStringList &out, int depth = 0)
{
    // A child interface may be null, and the depth limit ends the recursion should the tree ever
    // loop back on itself. The root is depth 0, so nodes down to depth 200 are read.
    if (!node || depth > 200)
        return;
    for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description}) {
        // Read from nodes whether or not they are visible, unlike in collectShown, so a finding
        // here may belong to something not on screen.
        const QString text = node->text(kind);
        if (hasCyrillic(text))
            out << QStringLiteral("accessible %1 of %2: %3")
                       .arg(kind == QAccessible::Name ? QStringLiteral("name") : QStringLiteral("description"),
                            node->object() ? describe(node->object()) : QStringLiteral("?"), text);
    }
    for (int i = 0; i < node->childCount(); ++i)
        collectAccessible(node->child(i), out, depth + 1);
}

} // namespace

class TestScreenLanguages : public QObject {
    Q_OBJECT

public:
    // Made anew for each row and holding on to the server below, so cleanup drops it while the
    // server is still alive.
    std::unique_ptr<AccountUiDriver> ui;
    DevServer server;

    // The ways into each screen, as a user takes them.
    void signInWithEmail();
    // The helpers stay out of the private slots because QtTest would run each slot as a test of
    // its own. They are public so that the scenario lambdas can call them.
    void signUpWithPassphrase();
    void signUpWithEmailOnly();
    void openMethods();
    void openPassphraseSignIn();
    void openPassphraseSignUp();
    void waitForSnackbar();
    void savePicture();

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void nothingShownInRussian_data();
    void nothingShownInRussian();
};

void TestScreenLanguages::initTestCase()
{
    UserAgent::init(QStringLiteral("0.1.14+test"), QStringLiteral("linux"));
    // A failure here makes QtTest skip all the rows, so none of them runs without a server.
    if (!server.start())
        QFAIL(qPrintable(server.error()));
}

void TestScreenLanguages::init()
{
    server.reset();
    ui = std::make_unique<AccountUiDriver>(server, QStringLiteral("halvex_absent_in_ui_test"));
    QVERIFY(ui->start());
}

void TestScreenLanguages::cleanup()
{
    ui.reset();
}

void TestScreenLanguages::signInWithEmail()
{
    QVERIFY(ui->signInWithEmail(AccountUiDriver::DemoEmail, AccountUiDriver::DemoPassword));
    QVERIFY(ui->openAccount());
    QTRY_VERIFY(ui->shown(QStringLiteral("accountAuthMethods")));
}

void TestScreenLanguages::signUpWithPassphrase()
{
    // The account is created through the account object, not the sign-up form, because the
    // scenarios using this helper are about the screens that come after it.
    QVERIFY(AwaitTask::run(ui->account().passphraseSignup(QStringLiteral("en"))).has_value());
    QVERIFY(ui->waitForMain());
    QVERIFY(ui->openAccount());
    QTRY_VERIFY(ui->shown(QStringLiteral("accountAuthMethods")));
}

void TestScreenLanguages::signUpWithEmailOnly()
{
    // Gives an account whose one sign-in method is its e-mail, which the scenarios about the only
    // method and a new passphrase start from.
    QVERIFY(AwaitTask::run(ui->account().registerAccount(QStringLiteral("only-email@halvex.test"), QStringLiteral("en"),
                                                         QStringLiteral("long-password-1"))));
    QVERIFY(ui->waitForMain());
    QVERIFY(ui->openAccount());
    QTRY_VERIFY(ui->shown(QStringLiteral("accountAuthMethods")));
}

void TestScreenLanguages::openMethods()
{
    QVERIFY(ui->clickWhenShown(QStringLiteral("accountAuthMethods")));
    QTRY_VERIFY(ui->shown(QStringLiteral("authMethodsScreen")));
    // Scenarios click into this screen as soon as the helper returns, so the page change has to be
    // over first.
    QVERIFY(ui->stackSettled());
}

void TestScreenLanguages::openPassphraseSignIn()
{
    // Starts from the sign-in page the app opens on, so it must not follow one of the sign-in
    // helpers.
    QVERIFY(ui->clickWhenShown(QStringLiteral("method-passphraseLogin")));
    QTRY_VERIFY(ui->shown(QStringLiteral("passphraseLoginScreen")));
}

void TestScreenLanguages::openPassphraseSignUp()
{
    QVERIFY(ui->clickWhenShown(QStringLiteral("loginTab1")));
    QVERIFY(ui->clickWhenShown(QStringLiteral("method-passphraseSignup")));
    QTRY_VERIFY(ui->shown(QStringLiteral("passphraseSignupScreen")));
}

void TestScreenLanguages::waitForSnackbar()
{
    // Accepts any message, since the wording is judged later by the Cyrillic check. The ten
    // seconds, twice QtTest's default, leave room for messages that follow a server request.
    QTRY_VERIFY_WITH_TIMEOUT(!ui->snackbarText().isEmpty(), 10000);
}

// A picture of what was checked, for a look at the wording in place:
// "languages-<row>.png" in the screenshot folder.
void TestScreenLanguages::savePicture()
{
    QString name = QString::fromUtf8(QTest::currentDataTag()).toLower();
    // Each run of other characters becomes one hyphen: "en: account section, number copied" gives
    // "en-account-section-number-copied". Lowercasing comes first because the pattern would
    // replace capitals too.
    name.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    // Saving an image does not create missing folders, and mkpath also succeeds when the folder
    // already exists.
    QVERIFY(QDir().mkpath(WindowPictures::folder()));
    const QString file = QDir(WindowPictures::folder()).filePath(QStringLiteral("languages-%1.png").arg(name));
    QVERIFY2(ui->rig->window()->grabWindow().save(file), qPrintable(file));
}

void TestScreenLanguages::nothingShownInRussian_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<Scenario>("scenario");

    // A scenario leaves on screen what is to be checked. QVERIFY inside a lambda returns from that
    // lambda only, and a last step needs no STEP because the test looks at the failure flag right
    // afterwards.
    const QList<std::pair<const char *, Scenario>> scenarios{
        {"account section, number copied",
         [](TestScreenLanguages &t) {
             STEP(t.signInWithEmail());
             QVERIFY(t.ui->click(QStringLiteral("accountNumberCopy")));
             t.waitForSnackbar();
         }},
        {"account section of a passphrase account", [](TestScreenLanguages &t) { STEP(t.signUpWithPassphrase()); }},
        {"sign-in methods",
         [](TestScreenLanguages &t) {
             STEP(t.signInWithEmail());
             STEP(t.openMethods());
         }},
        {"question before removing the passphrase",
         [](TestScreenLanguages &t) {
             STEP(t.signInWithEmail());
             STEP(t.openMethods());
             QVERIFY(t.ui->click(QStringLiteral("methodPassphraseRemove")));
             // Stops with the question still open, so the dialog's own texts are part of what gets
             // read.
             QTRY_VERIFY(t.ui->popupOpen(QStringLiteral("methodConfirmDialog")));
         }},
        {"passphrase removed",
         [](TestScreenLanguages &t) {
             STEP(t.signInWithEmail());
             STEP(t.openMethods());
             QVERIFY(t.ui->click(QStringLiteral("methodPassphraseRemove")));
             QVERIFY(t.ui->clickWhenShown(QStringLiteral("methodConfirmYes")));
             t.waitForSnackbar();
             // The attach button replacing the remove button shows that the list has caught up
             // with the removal, so the new state is what gets read.
             QTRY_VERIFY(t.ui->shown(QStringLiteral("methodPassphraseAttach")));
         }},
        {"question before removing the e-mail",
         [](TestScreenLanguages &t) {
             STEP(t.signInWithEmail());
             STEP(t.openMethods());
             QVERIFY(t.ui->click(QStringLiteral("methodEmailRemove")));
             QTRY_VERIFY(t.ui->popupOpen(QStringLiteral("methodConfirmDialog")));
         }},
        {"e-mail dialog and its checks",
         [](TestScreenLanguages &t) {
             STEP(t.signUpWithPassphrase());
             STEP(t.openMethods());
             QVERIFY(t.ui->clickWhenShown(QStringLiteral("methodEmailAttach")));
             QTRY_VERIFY(t.ui->popupOpen(QStringLiteral("attachEmailDialog")));
             // Submitted with nothing typed, to bring up the field checks.
             QVERIFY(t.ui->clickWhenShown(QStringLiteral("attachEmailSubmit")));
             QTRY_VERIFY(t.ui->shown(QStringLiteral("attachPasswordError")));
         }},
        {"e-mail linked",
         [](TestScreenLanguages &t) {
             STEP(t.signUpWithPassphrase());
             STEP(t.openMethods());
             QVERIFY(t.ui->clickWhenShown(QStringLiteral("methodEmailAttach")));
             QTRY_VERIFY(t.ui->popupOpen(QStringLiteral("attachEmailDialog")));
             QVERIFY(t.ui->write(QStringLiteral("attachEmailField"), "text", QStringLiteral("second@halvex.test")));
             QVERIFY(t.ui->write(QStringLiteral("attachPasswordField"), "text", QStringLiteral("long-password-2")));
             QVERIFY(t.ui->clickWhenShown(QStringLiteral("attachEmailSubmit")));
             t.waitForSnackbar();
         }},
        {"only method kept",
         [](TestScreenLanguages &t) {
             STEP(t.signUpWithEmailOnly());
             STEP(t.openMethods());
             QVERIFY(t.ui->click(QStringLiteral("methodEmailRemove")));
             // Confirms removal of the account's only method. The wait is for whatever message
             // answers that, and the row does not check that the method stayed.
             QVERIFY(t.ui->clickWhenShown(QStringLiteral("methodConfirmYes")));
             t.waitForSnackbar();
         }},
        {"new passphrase shown once, copied",
         [](TestScreenLanguages &t) {
             STEP(t.signUpWithEmailOnly());
             STEP(t.openMethods());
             QVERIFY(t.ui->click(QStringLiteral("methodPassphraseAttach")));
             QTRY_VERIFY_WITH_TIMEOUT(t.ui->popupOpen(QStringLiteral("passphraseDisclosure")), 10000);
             QVERIFY(t.ui->clickWhenShown(QStringLiteral("passphraseDisclosureCopy")));
             t.waitForSnackbar();
         }},
        {"passphrase sign-in and its checks",
         [](TestScreenLanguages &t) {
             STEP(t.openPassphraseSignIn());
             QVERIFY(t.ui->click(QStringLiteral("passphrase-submit")));
             QTRY_VERIFY(!t.ui->read(QStringLiteral("passphrase-secret-error"), "text").toString().isEmpty());
         }},
        {"passphrase sign-in refused",
         [](TestScreenLanguages &t) {
             STEP(t.openPassphraseSignIn());
             QVERIFY(t.ui->write(QStringLiteral("passphrase-account-number"), "text", QStringLiteral("K7M3-X4YA")));
             QVERIFY(t.ui->write(QStringLiteral("passphrase-secret"), "text", QStringLiteral("wrong words entirely")));
             QVERIFY(t.ui->click(QStringLiteral("passphrase-submit")));
             QTRY_VERIFY_WITH_TIMEOUT(t.ui->shown(QStringLiteral("passphrase-login-error")), 10000);
         }},
        {"anonymous sign-up", [](TestScreenLanguages &t) { STEP(t.openPassphraseSignUp()); }},
        {"anonymous account's details, number copied",
         [](TestScreenLanguages &t) {
             STEP(t.openPassphraseSignUp());
             QVERIFY(t.ui->click(QStringLiteral("passphrase-generate")));
             QTRY_VERIFY_WITH_TIMEOUT(t.ui->shown(QStringLiteral("passphrase-number-card-copy")), 10000);
             QVERIFY(t.ui->click(QStringLiteral("passphrase-number-card-copy")));
             t.waitForSnackbar();
         }},
    };
    // Neither language is written in Cyrillic, so any such letter is a finding. A language that
    // uses the script, such as Ukrainian, could not be added here. Fourteen scenarios in two
    // languages make 28 rows.
    for (const char *language : {"en", "fa"}) {
        for (const auto &[name, scenario] : scenarios)
            QTest::addRow("%s: %s", language, name) << QString::fromLatin1(language) << scenario;
    }
}

// Guards against texts written into the screens in Russian instead of
// taken from the table of the language the user chose.
void TestScreenLanguages::nothingShownInRussian()
{
    QFETCH(QString, language);
    QFETCH(Scenario, scenario);

    // Set after the app has started but before the scenario, so screens already built must follow
    // the change and messages raised later must use the new language.
    ui->rig->app->locale().setLocale(language);
    scenario(*this);
    // The scenario's failed checks returned only from its lambda or helper. Without this the trees
    // would be read on the wrong screen.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(ui->rig->settled());

    QStringList russian;
    collectShown(ui->rig->window()->contentItem(), russian);
    collectAccessible(QAccessible::queryAccessibleInterface(ui->rig->window()), russian);
    // Drops identical lines only, such as two unnamed items of one class with the same text. A
    // text found both on screen and as an accessible name stays twice, as the lines differ.
    russian.removeDuplicates();
    // Taken before the verdict, so a row that fails for Russian texts has its picture too.
    savePicture();
    // Every one of them, not only as many as a failure message holds.
    for (const QString &line : std::as_const(russian))
        qWarning().noquote() << line;
    QVERIFY2(russian.isEmpty(), qPrintable(QStringLiteral("%1 texts in Russian").arg(russian.size())));
}

QTEST_MAIN(TestScreenLanguages)
#include "tst_screen_languages.moc"
