// SPDX-License-Identifier: MIT
// The sign-in screens' helpers: what the account number field lets through,
// which text each error code shows, and the file that keeps a new
// anonymous account's secret.
#include "AppLocalizations.h"
#include "screens/login/AccountNumberFormatter.h"
#include "screens/login/LoginErrorText.h"
#include "screens/login/PassphraseFile.h"
#include "screens/login/QrCodeItem.h"
#include "services/account/QrLoginLink.h"

#include "support/FakeHostPlatform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <ReadBarcode.h>

// Checks the sign-in helpers one at a time, most of them with tables of input and expected output.
// The text helpers are called with a string and compared with the exact result, the passphrase
// file is saved into a fresh temporary folder and read back with its permissions, and the QR item
// is painted into an image that ZXing decodes. The tests share no state, so they may run in any
// order. The three error text tables belong together, since the same code can give a different
// text in each.
class TestLoginHelpers : public QObject {
    Q_OBJECT

private slots:
    void accountNumberFormatter_data();
    void accountNumberFormatter();
    void formatterIsStableOnItsOwnOutput();

    void loginScreenErrorText_data();
    void loginScreenErrorText();
    void passphraseLoginErrorText_data();
    void passphraseLoginErrorText();
    void passphraseSignupErrorText_data();
    void passphraseSignupErrorText();

    void passphraseFileName_data();
    void passphraseFileName();
    void passphraseFileIsOwnerOnlyUtf8AndReplaced();
#if defined(Q_OS_UNIX)
    // The declaration and the body stand under the same condition; changing just one of them
    // breaks the build.
    void passphraseFileNarrowsAnExistingFile();
#endif
    void passphraseFileFolderFallsBackToDocuments();
    void passphraseFileFailureGivesItsText();

    void qrCodeReadsBackAsTheSignInLink_data();
    void qrCodeReadsBackAsTheSignInLink();
    void qrCodeOfTooMuchTextDrawsNothing();
};

void TestLoginHelpers::accountNumberFormatter_data()
{
    // A plain literal streamed into a row is stored as a QString, which is why it fits these
    // columns.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addRow("empty") << ""
                           << "";
    // The hyphen comes with the fifth character, not after the fourth, so a four-character entry
    // stays K7M3.
    QTest::addRow("four, no hyphen yet") << "k7m3"
                                         << "K7M3";
    QTest::addRow("fifth character brings the hyphen") << "k7m3x"
                                                       << "K7M3-X";
    QTest::addRow("eight lower case") << "k7m3x4ya"
                                      << "K7M3-X4YA";
    // Filtering comes before grouping: without blanks, hyphens and the 1 this is k7m3x4ya, which
    // is then upper-cased and split after four.
    QTest::addRow("blanks, hyphens and 1 dropped") << " k7-m 3x1 4-y a "
                                                   << "K7M3-X4YA";
    QTest::addRow("only one hyphen whatever is typed") << "K7M3--X4YA-"
                                                       << "K7M3-X4YA";
    // Only a, b, c, d, e and 2 survive, so the hyphen falls after the D, counted in kept
    // characters and not in typed ones.
    QTest::addRow("digits 0 1 8 9 never pass") << "a0b1c8d9e2"
                                               << "ABCD-E2";
    // Characters past the eighth are cut without any error; i, j and k are lost here.
    QTest::addRow("at most eight") << "abcdefghijk"
                                   << "ABCD-EFGH";
    // Ж and Я are letters too, so a general test for letters would let them through; the filter
    // has to be limited to Latin ones.
    QTest::addRow("punctuation and non-latin dropped") << "ab.cd!ЖЯ23"
                                                       << "ABCD-23";
    // A typed hyphen never decides the grouping. It is removed like any other mark and a new one
    // is put after the fourth kept character.
    QTest::addRow("pasted with hyphen in the wrong place") << "K7-M3X4YA"
                                                           << "K7M3-X4YA";
}

void TestLoginHelpers::accountNumberFormatter()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QCOMPARE(AccountNumberFormatter::apply(typed), shown);
}

// The field formats every edit, so formatting the formatted text must not move it.
void TestLoginHelpers::formatterIsStableOnItsOwnOutput()
{
    // The three inputs are a full number, one just past the hyphen and one too short to have it.
    for (const QString &text : {QStringLiteral("K7M3-X4YA"), QStringLiteral("ABCD-E"), QStringLiteral("AB")})
        QCOMPARE(AccountNumberFormatter::apply(text), text);
}

void TestLoginHelpers::loginScreenErrorText_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    // Kept for the last row, which compares against the English table itself. Most English rows
    // spell their text out, so a changed wording fails here.
    const auto en = lookupAppLocalizations(QStringLiteral("en"));
    QTest::addRow("invalid_credentials") << "en"
                                         << "invalid_credentials"
                                         << "Wrong email or password.";
    QTest::addRow("device_limit_reached") << "en"
                                          << "device_limit_reached"
                                          << "This device already has an account. Sign in to it instead.";
    QTest::addRow("refresh_rejected") << "en"
                                      << "refresh_rejected"
                                      << "Session expired. Sign in again.";
    QTest::addRow("email_taken") << "en"
                                 << "email_taken"
                                 << "This email is already registered";
    QTest::addRow("weak_password") << "en"
                                   << "weak_password"
                                   << "Password must be at least 8 characters";
    QTest::addRow("server_url_missing") << "en"
                                        << "server_url_missing"
                                        << "Server not reachable — check your connection.";
    QTest::addRow("network_error") << "en"
                                   << "network_error"
                                   << "Can't reach the server. Check your connection.";
    QTest::addRow("server_error") << "en"
                                  << "server_error"
                                  << "Server error. Please try again in a moment.";
    QTest::addRow("unexpected_error") << "en"
                                      << "unexpected_error"
                                      << "Something went wrong. Please try again.";
    // A code without a text of its own is shown as it came, after a general message, so that it
    // can still be reported.
    QTest::addRow("other code") << "en"
                                << "invalid_input"
                                << "Login failed: invalid_input";
    QTest::addRow("russian table") << "ru"
                                   << "invalid_credentials"
                                   << lookupAppLocalizations(QStringLiteral("ru"))->errInvalidCredentials();
    // There is no separate table for the region: ru-KZ has to give the same text as ru.
    QTest::addRow("regional tag uses its language")
        << "ru-KZ"
        << "network_error" << lookupAppLocalizations(QStringLiteral("ru"))->errNetworkError();
    QTest::addRow("unknown language falls back to english") << "de"
                                                            << "server_error" << en->errServerError();
}

// The same code may read differently in the passphrase tests below: server_url_missing talks about
// the connection here, but says there that the server is not configured.
void TestLoginHelpers::loginScreenErrorText()
{
    QFETCH(QString, language);
    QFETCH(QString, code);
    QFETCH(QString, text);
    LoginErrorText texts;
    QCOMPARE(texts.forLoginScreen(code, language), text);
}

void TestLoginHelpers::passphraseLoginErrorText_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::addRow("invalid_credentials") << "ru"
                                         << "invalid_credentials"
                                         << "Неверный номер или фраза";
    QTest::addRow("server_url_missing") << "ru"
                                        << "server_url_missing"
                                        << "Сервер не настроен";
    QTest::addRow("network_error") << "ru"
                                   << "network_error"
                                   << "Нет связи с сервером";
    QTest::addRow("server_error") << "ru"
                                  << "server_error"
                                  << "Ошибка сервера, попробуйте позже";
    // device_limit_reached has its own text on the login screen and at signup, but not here, so it
    // falls to the general message with the code in parentheses.
    QTest::addRow("other code") << "ru"
                                << "device_limit_reached"
                                << "Не удалось войти (device_limit_reached)";
    QTest::addRow("english invalid_credentials") << "en"
                                                 << "invalid_credentials"
                                                 << "Wrong number or passphrase";
    QTest::addRow("english other code") << "en"
                                        << "device_limit_reached"
                                        << "Couldn't sign in (device_limit_reached)";
    QTest::addRow("farsi network_error") << "fa"
                                         << "network_error" << QStringLiteral("ارتباط با سرور برقرار نیست");
    // The fallback picks the English text of this function, which differs from the login screen's
    // text for server_error.
    QTest::addRow("unknown language falls back to english") << "de"
                                                            << "server_error"
                                                            << "Server error, try again later";
}

void TestLoginHelpers::passphraseLoginErrorText()
{
    QFETCH(QString, language);
    QFETCH(QString, code);
    QFETCH(QString, text);
    QCOMPARE(LoginErrorText().forPassphraseLogin(code, language), text);
}

void TestLoginHelpers::passphraseSignupErrorText_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::addRow("server_url_missing") << "ru"
                                        << "server_url_missing"
                                        << "Сервер не настроен";
    QTest::addRow("network_error") << "ru"
                                   << "network_error"
                                   << "Нет связи с сервером";
    QTest::addRow("server_error") << "ru"
                                  << "server_error"
                                  << "Ошибка сервера, попробуйте позже";
    QTest::addRow("device_limit_reached") << "ru"
                                          << "device_limit_reached"
                                          << "С этого устройства уже есть аккаунт — войдите в него.";
    // unexpected_error has its own text on the login screen; at signup it takes the general
    // message, which speaks of creating an account.
    QTest::addRow("other code") << "ru"
                                << "unexpected_error"
                                << "Не удалось создать аккаунт (unexpected_error)";
    QTest::addRow("english device_limit_reached") << "en"
                                                  << "device_limit_reached"
                                                  << "This device already has an account — sign in to it.";
    QTest::addRow("english other code") << "en"
                                        << "unexpected_error"
                                        << "Couldn't create the account (unexpected_error)";
    QTest::addRow("kazakh server_url_missing") << "kk"
                                               << "server_url_missing" << QStringLiteral("Сервер бапталмаған");
}

void TestLoginHelpers::passphraseSignupErrorText()
{
    QFETCH(QString, language);
    QFETCH(QString, code);
    QFETCH(QString, text);
    QCOMPARE(LoginErrorText().forPassphraseSignup(code, language), text);
}

void TestLoginHelpers::passphraseFileName_data()
{
    QTest::addColumn<QString>("accountNumber");
    QTest::addColumn<QString>("name");
    QTest::addRow("letters, digits, one hyphen kept") << "K7M3-X4YA"
                                                      << "halvex-account-K7M3-X4YA.txt";
    // With dots and slashes gone, ../../etc/K7M3 shrinks to etcK7M3, so the name cannot lead out
    // of the chosen folder.
    QTest::addRow("path separators removed") << "../../etc/K7M3"
                                             << "halvex-account-etcK7M3.txt";
    QTest::addRow("blanks and punctuation removed") << "k7 m3:x4*ya"
                                                    << "halvex-account-k7m3x4ya.txt";
    QTest::addRow("non-latin removed") << "Ж7M3"
                                       << "halvex-account-7M3.txt";
}

void TestLoginHelpers::passphraseFileName()
{
    QFETCH(QString, accountNumber);
    QFETCH(QString, name);
    QCOMPARE(PassphraseFile::fileName(accountNumber), name);
}

// The file holds a secret: nobody but its owner may read it, and saving
// twice replaces the content rather than appending.
void TestLoginHelpers::passphraseFileIsOwnerOnlyUtf8AndReplaced()
{
    QTemporaryDir dir;
    // The Russian body puts Cyrillic into the file, so an encoding other than UTF-8 would show
    // when it is read back.
    const QString body = lookupAppLocalizations(QStringLiteral("ru"))
                             ->passphraseFileBody(QStringLiteral("K7M3-X4YA"), QStringLiteral("амбар лампа"));
    // The first text goes under the same account number and so into the same file. Whatever the
    // second save failed to replace would turn up in the comparison below.
    PassphraseFile::save(dir.path(), QStringLiteral("K7M3-X4YA"), QStringLiteral("an older, much longer text"));
    const PassphraseFile::Outcome outcome = PassphraseFile::save(dir.path(), QStringLiteral("K7M3-X4YA"), body);
    // The detail has two meanings: the full path of the file after a successful save, and the
    // failure's text otherwise.
    QVERIFY2(outcome.saved, qPrintable(outcome.detail));
    QCOMPARE(outcome.detail, dir.path() + QStringLiteral("/halvex-account-K7M3-X4YA.txt"));

    QFile file(outcome.detail);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), body);
#if defined(Q_OS_UNIX)
    // The mask picks the bits that must be clear, and the result must equal an empty set. The
    // owner's read and write bits are left out, as they are checked below.
    QCOMPARE(file.permissions()
                 & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
                    | QFileDevice::ExeOwner),
             QFileDevice::Permissions());
#endif
    // Windows keeps other users out through the ACL the file inherits from
    // the user's folder; there the owner's own access is what can be lost.
    QVERIFY(file.permissions().testFlag(QFileDevice::ReadOwner));
    QVERIFY(file.permissions().testFlag(QFileDevice::WriteOwner));
}

#if defined(Q_OS_UNIX)
// A file of that name that others could read is narrowed before the
// secret goes into it. Only Unix has mode bits that let others read it.
void TestLoginHelpers::passphraseFileNarrowsAnExistingFile()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/halvex-account-ABCD.txt");
    QFile existing(path);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    // This is mode 0644, set explicitly so that the starting point does not depend on the umask of
    // the process.
    QVERIFY(existing.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                    | QFileDevice::ReadOther));
    QVERIFY(PassphraseFile::save(dir.path(), QStringLiteral("ABCD"), QStringLiteral("secret")).saved);
    // A new QFile asks the file system for the bits as they stand after the save.
    QCOMPARE(QFile(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}
#endif

void TestLoginHelpers::passphraseFileFolderFallsBackToDocuments()
{
    // A host without a downloads folder.
    class NoDownloads : public FakeHostPlatform {
    public:
        // An empty string is how this host says that it has no downloads folder, and folder() must
        // then turn to the documents folder.
        QString downloadsDir() const override { return {}; }
    };
    FakeHostPlatform host;
    host.folder = QStringLiteral("/home/u");
    QCOMPARE(PassphraseFile::folder(host), QStringLiteral("/home/u/Downloads"));
    NoDownloads bare;
    bare.folder = QStringLiteral("/home/u");
    QCOMPARE(PassphraseFile::folder(bare), QStringLiteral("/home/u/Documents"));
}

void TestLoginHelpers::passphraseFileFailureGivesItsText()
{
    // A missing folder is made; one that cannot be (a file stands in its
    // way) fails with its text.
    QTemporaryDir dir;
    // A plain file cannot have entries below it, so creating the folder file/absent fails whatever
    // rights the user has.
    QFile blocker(dir.path() + QStringLiteral("/file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString blocked = dir.path() + QStringLiteral("/file/absent");
    const PassphraseFile::Outcome missing = PassphraseFile::save(blocked, QStringLiteral("ABCD"), QStringLiteral("x"));
    QVERIFY(!missing.saved);
    // The caller needs something to show, so a failed save must not leave the detail empty.
    QVERIFY(!missing.detail.isEmpty());
    QVERIFY(!QFile::exists(blocked + QStringLiteral("/halvex-account-ABCD.txt")));
    // An empty folder must be refused too. QDir takes an empty path for the current directory,
    // where a secret would end up unnoticed.
    const PassphraseFile::Outcome none = PassphraseFile::save(QString(), QStringLiteral("ABCD"), QStringLiteral("x"));
    QVERIFY(!none.saved);
}

void TestLoginHelpers::qrCodeReadsBackAsTheSignInLink_data()
{
    QTest::addColumn<QString>("nonce");
    QTest::addRow("emulator-like nonce") << "Qm9vdGggY2FyZCBub25jZSAxMjM0NTY3";
    // These characters have a meaning of their own in a link: a bare & would end the value, and +
    // may be read as a blank. The nonce comes back whole only if it is encoded and decoded.
    QTest::addRow("characters needing encoding") << "a+b/c=d&e f";
}

// What the screen draws is a QR code a camera reads back as the exact link.
void TestLoginHelpers::qrCodeReadsBackAsTheSignInLink()
{
    QFETCH(QString, nonce);
    const QString link = QrLoginLink::forNonce(nonce);
    QrCodeItem code;
    // The item is in no window or layout here, so nothing else would give it a size to draw in.
    code.setSize(QSizeF(240, 240));
    code.setText(link);
    // The smallest QR code has 21 modules a side and each larger version adds 4, so a valid side
    // is 17 plus a multiple of 4: 21, 25, 29 and so on.
    QVERIFY(code.moduleCount() >= 21);
    QCOMPARE((code.moduleCount() - 17) % 4, 0);

    QImage image(240, 240, QImage::Format_Grayscale8);
    // Gray is neither of the code's colours, so parts the item leaves unpainted do not pass for
    // white background.
    image.fill(Qt::gray);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&image);
        code.paint(&painter);
    }
    // The view only points at the image's pixels, so the image must outlive it. The row length is
    // passed because QImage aligns rows to 4 bytes, which can make them longer than the width.
    const ZXing::ImageView view(image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum,
                                int(image.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    QVERIFY(result.isValid());
    QCOMPARE(QString::fromStdWString(result.text()), link);
    // Parsing the decoded link must give the original nonce with its encoding undone, which ties
    // forNonce and parseQrLoginNonce together.
    QCOMPARE(parseQrLoginNonce(QString::fromStdWString(result.text())), std::optional<QString>(nonce));
}

void TestLoginHelpers::qrCodeOfTooMuchTextDrawsNothing()
{
    QrCodeItem code;
    // Lower-case text needs the byte mode of a QR code, which holds at most 2953 bytes, so 5000
    // characters fit no version. The item then has zero modules.
    code.setText(QString(5000, u'x'));
    QCOMPARE(code.moduleCount(), 0);
    // A text that was too long must not leave the item stuck: the next one that fits gives a code
    // again.
    code.setText(QStringLiteral("halvex-login://?n=abc"));
    QVERIFY(code.moduleCount() > 0);
    // Empty text clears the previous code; it is not encoded as an empty message.
    code.setText(QString());
    QCOMPARE(code.moduleCount(), 0);
}

// The test class is declared in this .cpp and not in a header, so the output of moc has to be
// included after it.
QTEST_MAIN(TestLoginHelpers)
#include "tst_login_helpers.moc"
