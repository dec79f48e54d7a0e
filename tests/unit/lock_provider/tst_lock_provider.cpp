// SPDX-License-Identifier: MIT
#include "services/lock/LockProvider.h"
#include "services/lock/LockStoreException.h"
#include "services/lock/PinDigest.h"
#include "services/storage/MemoryPreferencesStore.h"
#include "services/storage/MemorySecureStore.h"
#include "support/AwaitTask.h"
#include "support/FakeHostPlatform.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

// A host whose verification can also fail outright and report enrolled kinds.
class VerifyingHost : public FakeHostPlatform {
public:
    QStringList kinds;
    // Separate from throwOnQuery, so a test can let the prompt fail while the availability query
    // still answers.
    bool throwOnAuth = false;
    bool throwOnQuery = false;
    // Prompt texts in call order; tests compare them to show that the caller's reason arrives
    // unchanged.
    QStringList reasons;

    bool localAuthAvailable() const override
    {
        if (throwOnQuery)
            throw std::runtime_error("local authentication service gone");
        return authAvailable;
    }
    QStringList enrolledLocalAuthKinds() const override { return kinds; }
    QCoro::Task<bool> authenticateLocally(QString reason) override
    {
        // The reason and the call are recorded before the possible throw, so a prompt that fails
        // still counts as one; the "service error" rows rely on this. The exception is raised
        // inside the coroutine and surfaces where the task is awaited.
        reasons << reason;
        ++authCalls;
        if (throwOnAuth)
            throw std::runtime_error("no verification hardware");
        co_return authAnswer;
    }
};

// Records every operation in order; one key can be made to fail on write.
class RecordingSecureStore : public MemorySecureStore {
public:
    // Entries read like "write lock_pin_salt". Tests clear the list after their setup so that it
    // holds only what the step under test did.
    QStringList operations;
    QString failingWriteKey;

    QCoro::Task<SecureStoreResult> read(QString key) override
    {
        // Logged before the base class is asked, so an operation that then fails is in the list
        // too.
        operations << QStringLiteral("read ") + key;
        co_return co_await MemorySecureStore::read(key);
    }
    QCoro::Task<SecureStoreResult> write(QString key, QString value) override
    {
        operations << QStringLiteral("write ") + key;
        // The refused write is reported as a result, not thrown, and never reaches the base class,
        // so the value stored before stays in place.
        if (key == failingWriteKey)
            co_return SecureStoreResult{SecureStoreResult::Status::AccessDenied, {}, QStringLiteral("denied")};
        co_return co_await MemorySecureStore::write(key, value);
    }
    QCoro::Task<SecureStoreResult> remove(QString key) override
    {
        operations << QStringLiteral("remove ") + key;
        co_return co_await MemorySecureStore::remove(key);
    }

    // Leaves out the reads, so tests can compare the exact order of changes without fixing how
    // often the provider looks something up.
    QStringList writesAndRemovals() const
    {
        QStringList out;
        for (const QString &operation : operations) {
            if (!operation.startsWith(QLatin1String("read ")))
                out << operation;
        }
        return out;
    }
};

// Holds one LockProvider with everything it works on. The provider is the last member and is
// therefore destroyed first, while the stores and the host it was given still exist.
struct Rig {
    MemoryPreferencesStore prefs;
    RecordingSecureStore secure;
    VerifyingHost host;
    // The provider's clock. It stands still until a test assigns a new value, so thresholds can be
    // checked to the second without waiting.
    QDateTime now = QDateTime(QDate(2024, 5, 6), QTime(10, 0, 0));
    std::unique_ptr<LockProvider> lock;

    Rig()
    {
        // The lambda reads now through this on each call, so later assignments take effect. A Rig
        // must therefore stay where it was built: in a moved one the lambda would still point at
        // the old object.
        lock = std::make_unique<LockProvider>(prefs, secure, host, [this] { return now; });
    }

    void load() { AwaitTask::run(lock->load()); }
    // AwaitTask::run() turns the coroutine into a plain call and hands back its result. An
    // exception from the task comes out here as well, which
    // failedDigestWriteKeepsTheOldPinWorking() needs.
    bool setPin(const QString &pin) { return AwaitTask::run(lock->setPin(pin)); }
    bool unlockWithPin(const QString &pin) { return AwaitTask::run(lock->tryUnlockWithPin(pin)); }
};

// Computes the hash without PinDigest, so setPinStoresSaltThenDigest() does not check that class
// against itself. The result is lower-case hex over the UTF-8 bytes.
QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// One application state and the clock time at which it arrives. The offset counts from the start
// of the test, not from the step before, and may be negative for a clock that was set back.
struct LifecycleStep {
    Qt::ApplicationState state;
    int atSecond; // after 10:00:00
};

} // namespace

// Lets both types travel in a QVariant as test columns. The macro has to stand at global scope,
// hence its place after the anonymous namespace.
Q_DECLARE_METATYPE(LockPolicy)
Q_DECLARE_METATYPE(QList<LifecycleStep>)

class TestLockProvider : public QObject {
    Q_OBJECT

private slots:
    // ---- policy keys ----

    // Guards against a policy stored under one key and read back as another.
    void policyKeysRoundTrip_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<LockPolicy>("policy");
        QTest::addColumn<int>("thresholdSeconds"); // -1: never
        QTest::addRow("immediate") << "immediate" << LockPolicy::Immediate << 0;
        QTest::addRow("1m") << "1m" << LockPolicy::After1m << 60;
        QTest::addRow("5m") << "5m" << LockPolicy::After5m << 300;
        QTest::addRow("15m") << "15m" << LockPolicy::After15m << 900;
        QTest::addRow("startup") << "startup" << LockPolicy::OnStartupOnly << -1;
    }
    void policyKeysRoundTrip()
    {
        QFETCH(QString, key);
        QFETCH(LockPolicy, policy);
        QFETCH(int, thresholdSeconds);
        // Each direction is compared with the literal values of the row, so two errors that cancel
        // each other out in a round trip still show.
        QCOMPARE(LockPolicyExt::fromKey(key), policy);
        QCOMPARE(LockPolicyExt::key(policy), key);
        const auto threshold = LockPolicyExt::threshold(policy);
        // The threshold is empty for OnStartupOnly, and -1 stands for that here; After5m, for
        // example, gives 300.
        QCOMPARE(threshold ? int(threshold->count()) : -1, thresholdSeconds);
    }

    // Guards against an unknown stored value leaving the lock weaker than
    // the default.
    void unknownPolicyKeysAreImmediate_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addRow("empty") << "";
        // Keys are matched exactly, without folding case or trimming: "5M" and " 1m" give
        // Immediate, not a delay of 300 or 60 seconds.
        QTest::addRow("upper case") << "5M";
        QTest::addRow("padded") << " 1m";
        QTest::addRow("other word") << "never";
    }
    void unknownPolicyKeysAreImmediate()
    {
        QFETCH(QString, key);
        QCOMPARE(LockPolicyExt::fromKey(key), LockPolicy::Immediate);
    }

    // ---- PIN format and digest ----

    // Guards against PINs of the wrong length or of non-ASCII digits
    // (QChar::isDigit accepts other scripts) being stored.
    void pinFormat_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("accepted");
        // Three and seven digits lie just outside the accepted range of four to six; the last
        // three rows cover each length inside it.
        QTest::addRow("three digits") << "123" << false;
        QTest::addRow("seven digits") << "1234567" << false;
        QTest::addRow("letter among digits") << "12a4" << false;
        // Four characters, so the length is fine and only the check for ASCII digits can reject
        // this row and the next.
        QTest::addRow("Arabic-Indic digits") << QStringLiteral("\u0661\u0662\u0663\u0664") << false;
        QTest::addRow("full-width digits") << QStringLiteral("\uFF11\uFF12\uFF13\uFF14") << false;
        // Four code points, five UTF-16 units: a surrogate pair is one character.
        QTest::addRow("surrogate pair digit") << QStringLiteral("12\U0001D7D93") << false;
        QTest::addRow("blank inside") << "12 34" << false;
        QTest::addRow("empty") << "" << false;
        QTest::addRow("four ASCII digits") << "0000" << true;
        QTest::addRow("five ASCII digits") << "13579" << true;
        QTest::addRow("six ASCII digits") << "123456" << true;
    }
    void pinFormat()
    {
        QFETCH(QString, pin);
        QFETCH(bool, accepted);
        QCOMPARE(PinDigest::validFormat(pin), accepted);

        Rig rig;
        rig.load();
        // Created after load(), which emits changed itself and would spoil the count.
        QSignalSpy changed(rig.lock.get(), &LockProvider::changed);
        // A malformed PIN is refused with false, not with an exception, and leaves no trace: no
        // salt, no digest and no signal.
        QCOMPARE(rig.setPin(pin), accepted);
        QCOMPARE(rig.lock->pinSet(), accepted);
        QCOMPARE(rig.secure.has(LockProvider::PinHashKey), accepted);
        QCOMPARE(rig.secure.has(LockProvider::PinSaltKey), accepted);
        QCOMPARE(changed.count(), accepted ? 1 : 0);
    }

    // Guards against a changed digest recipe (separator, order, encoding,
    // upper-case hex): stored digests would stop matching.
    void digestIsSha256OfSaltColonPin_data()
    {
        QTest::addColumn<QString>("salt");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("expected");
        QTest::addRow("plain") << "abc"
                               << "1234"
                               << "1755a2d5b309d75bede226f2b6cf858bb14287b917e76ad3b943de0dda4683fb";
        // The letter ä takes two bytes in UTF-8 but one in Latin-1, so this row fails if the salt
        // is encoded any other way.
        QTest::addRow("UTF-8 salt") << QStringLiteral("s\u00e4lz") << "1234"
                                    << "1939c662f1f7e3d7312ef045893223e62c3106e33820e6baeb40c23aa501a6b0";
        // A salt of the length newSalt() gives. It enters the hash as text, padding included, not
        // as the bytes it encodes.
        QTest::addRow("salt shape") << "AAAAAAAAAAAAAAAAAAAAAA=="
                                    << "123456"
                                    << "4c3fa1609e9993a408130183765cd552b6f8df23e1160b03b88106ad41e02289";
    }
    void digestIsSha256OfSaltColonPin()
    {
        QFETCH(QString, salt);
        QFETCH(QString, pin);
        QFETCH(QString, expected);
        QCOMPARE(PinDigest::digest(pin, salt), expected);
    }

    // Guards against a weak or badly encoded salt.
    void saltIsSixteenRandomBytesUrlSafe()
    {
        // Sixteen bytes are 128 bits; at six bits a character that takes 22 characters, and two
        // "=" fill the last group, 24 in all. The class holds "-" and "_" in place of "+" and "/".
        static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_-]{22}==$"));
        QSet<QString> seen;
        for (int i = 0; i < 50; ++i) {
            const QString salt = PinDigest::newSalt();
            QVERIFY2(shape.match(salt).hasMatch(), qPrintable(salt));
            QCOMPARE(QByteArray::fromBase64(salt.toLatin1(), QByteArray::Base64UrlEncoding).size(), 16);
            seen.insert(salt);
        }
        // With 128 random bits a repeat among fifty salts is practically impossible, so a smaller
        // set means that the salts are not random.
        QCOMPARE(seen.size(), 50);
    }

    // Guards against a comparison that accepts prefixes or other lengths.
    void sameDigest_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        const QString digest = PinDigest::digest(QStringLiteral("1234"), QStringLiteral("abc"));
        QString lastChanged = digest;
        // Index 63 is the last of the 64 hex characters of a SHA-256 digest. The choice between
        // "0" and "1" makes sure the character really changes, whatever it was.
        lastChanged[63] = lastChanged[63] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
        QTest::addRow("equal") << digest << digest << true;
        QTest::addRow("last character differs") << digest << lastChanged << false;
        // A comparison that stops at the end of the shorter text would accept this half.
        QTest::addRow("prefix") << digest << digest.left(32) << false;
        // This digest contains letters, as the "plain" row above shows, so toUpper() does change
        // it and the comparison has to respect case.
        QTest::addRow("upper case") << digest << digest.toUpper() << false;
        QTest::addRow("empty against digest") << QString() << digest << false;
    }
    void sameDigest()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(PinDigest::sameDigest(a, b), same);
    }

    // ---- setPin ----

    // Guards against storing the PIN in a form other than the salted digest,
    // and against writing the digest before its salt.
    void setPinStoresSaltThenDigest()
    {
        Rig rig;
        rig.load();
        // Drops what load() did, so that the list compared below belongs to setPin() alone.
        rig.secure.operations.clear();
        QVERIFY(rig.setPin(QStringLiteral("4711")));

        const QString salt = rig.secure.peek(LockProvider::PinSaltKey);
        const QString digest = rig.secure.peek(LockProvider::PinHashKey);
        QCOMPARE(salt.size(), 24);
        QCOMPARE(digest, sha256Hex(salt + QStringLiteral(":4711")));
        // With the exact digest above, these two writes being the only ones
        // show that the PIN itself is stored nowhere. (Whether the hex digest
        // contains "4711" somewhere is chance: about one salt in a thousand.)
        QCOMPARE(rig.secure.writesAndRemovals(),
                 (QStringList{QStringLiteral("write lock_pin_salt"), QStringLiteral("write lock_pin_hash")}));
        QVERIFY(rig.lock->pinSet());
        // Setting a PIN does not lock: the user who has just chosen it stays in.
        QVERIFY(!rig.lock->locked());
    }

    // Guards against a fixed or reused salt: equal PINs must not give equal digests.
    void twoSetPinCallsGiveDifferentSalts()
    {
        Rig rig;
        rig.load();
        // Both calls use the same PIN, so only a fresh salt can make the two digests differ.
        QVERIFY(rig.setPin(QStringLiteral("1234")));
        const QString firstSalt = rig.secure.peek(LockProvider::PinSaltKey);
        const QString firstDigest = rig.secure.peek(LockProvider::PinHashKey);
        QVERIFY(rig.setPin(QStringLiteral("1234")));
        QVERIFY(rig.secure.peek(LockProvider::PinSaltKey) != firstSalt);
        QVERIFY(rig.secure.peek(LockProvider::PinHashKey) != firstDigest);
        QVERIFY(rig.unlockWithPin(QStringLiteral("1234")));
    }

    // Guards against a failed digest write leaving the old digest paired
    // with a new salt, which would lock the user out of the old PIN.
    void failedDigestWriteKeepsTheOldPinWorking()
    {
        Rig rig;
        rig.load();
        QVERIFY(rig.setPin(QStringLiteral("1234")));
        const QString oldSalt = rig.secure.peek(LockProvider::PinSaltKey);
        // Only the digest write fails. The salt is written before it, so by then the new salt has
        // replaced the old one and setPin() has to put the old one back.
        rig.secure.failingWriteKey = LockProvider::PinHashKey;
        // A store that refuses is reported by an exception, while false is kept for a PIN in the
        // wrong format; callers have to handle both.
        QVERIFY_THROWS_EXCEPTION(LockStoreException, rig.setPin(QStringLiteral("5678")));
        rig.secure.failingWriteKey.clear();

        QCOMPARE(rig.secure.peek(LockProvider::PinSaltKey), oldSalt);
        // Locks first, so that the two attempts are made against a closed lock.
        rig.lock->lockNow();
        QVERIFY(!rig.unlockWithPin(QStringLiteral("5678")));
        QVERIFY(rig.unlockWithPin(QStringLiteral("1234")));
    }

    // ---- unlocking ----

    // Guards against a lock that opens for a wrong PIN or stays shut for the right one.
    void tryUnlockWithPin()
    {
        Rig rig;
        rig.load();
        QVERIFY(rig.setPin(QStringLiteral("246810")));
        // No policy is stored, so Immediate applies and going inactive and back is enough to lock.
        rig.lock->didChangeAppLifecycleState(Qt::ApplicationInactive);
        rig.lock->didChangeAppLifecycleState(Qt::ApplicationActive);
        QVERIFY(rig.lock->locked());

        QSignalSpy changed(rig.lock.get(), &LockProvider::changed);
        // The first wrong PIN differs only in its last digit; the second is a prefix of the right
        // one and has a valid length itself.
        QVERIFY(!rig.unlockWithPin(QStringLiteral("246811")));
        QVERIFY(!rig.unlockWithPin(QStringLiteral("24681")));
        QVERIFY(rig.lock->locked());
        QCOMPARE(changed.count(), 0);

        // Records a background time while locked, so there is something for the unlock to clear.
        // Were it kept, the next return to active could lock again on the strength of the old
        // time.
        rig.lock->didChangeAppLifecycleState(Qt::ApplicationInactive);
        QVERIFY(rig.lock->backgroundedAt());
        QVERIFY(rig.unlockWithPin(QStringLiteral("246810")));
        QVERIFY(!rig.lock->locked());
        QVERIFY(!rig.lock->backgroundedAt());
        // One signal for the successful unlock; going inactive again did not add one.
        QCOMPARE(changed.count(), 1);
    }

    // Guards against asking for a PIN that does not exist.
    void tryUnlockWithPinWithoutPinIsTrue()
    {
        Rig rig;
        rig.load();
        QSignalSpy changed(rig.lock.get(), &LockProvider::changed);
        QVERIFY(rig.unlockWithPin(QStringLiteral("0000")));
        QVERIFY(!rig.lock->locked());
        QCOMPARE(changed.count(), 0);
        // No operation on the salt at all shows that the attempt was answered without checking the
        // PIN against the store.
        QVERIFY(rig.secure.operations.filter(QStringLiteral("lock_pin_salt")).isEmpty());
    }

    // Guards against a missing salt or digest letting any PIN through.
    void missingEntryFailsEveryAttempt_data()
    {
        QTest::addColumn<QString>("removedKey");
        QTest::addRow("salt missing") << LockProvider::PinSaltKey;
        QTest::addRow("digest missing") << LockProvider::PinHashKey;
    }
    void missingEntryFailsEveryAttempt()
    {
        QFETCH(QString, removedKey);
        Rig rig;
        rig.load();
        QVERIFY(rig.setPin(QStringLiteral("1234")));
        rig.lock->lockNow();
        // Removes the entry behind the provider's back. It still takes the PIN as set, so the
        // attempt has to fail on the missing half and must not pass as "no PIN".
        AwaitTask::run(rig.secure.remove(removedKey));
        QVERIFY(!rig.unlockWithPin(QStringLiteral("1234")));
        QVERIFY(rig.lock->locked());
    }

    // ---- load ----

    // Guards against starting unlocked with a PIN set, and against settings
    // being lost between runs.
    void load_data()
    {
        QTest::addColumn<QString>("storedDigest"); // null: none stored
        QTest::addColumn<QVariant>("storedPolicy");
        QTest::addColumn<QVariant>("storedBiometric");
        QTest::addColumn<bool>("expectPinSet");
        QTest::addColumn<LockPolicy>("expectPolicy");
        QTest::addColumn<bool>("expectBiometric");
        const QString digest = PinDigest::digest(QStringLiteral("1234"), QStringLiteral("abc"));
        QTest::addRow("nothing stored") << QString() << QVariant() << QVariant() << false << LockPolicy::Immediate
                                        << false;
        QTest::addRow("PIN stored") << digest << QVariant("5m") << QVariant(true) << true << LockPolicy::After5m
                                    << true;
        QTest::addRow("PIN with startup policy")
            << digest << QVariant("startup") << QVariant() << true << LockPolicy::OnStartupOnly << false;
        // QString("") is empty but not null, so the key is written with no content, and that still
        // counts as no PIN. The text "true" is accepted for the biometric flag.
        QTest::addRow("empty digest is no PIN")
            << QString("") << QVariant("15m") << QVariant("true") << false << LockPolicy::After15m << true;
        // "10m" is no known key and gives Immediate; "yes", unlike "true", does not switch
        // biometric unlock on.
        QTest::addRow("unknown policy") << digest << QVariant("10m") << QVariant("yes") << true << LockPolicy::Immediate
                                        << false;
    }
    void load()
    {
        QFETCH(QString, storedDigest);
        QFETCH(QVariant, storedPolicy);
        QFETCH(QVariant, storedBiometric);
        QFETCH(bool, expectPinSet);
        QFETCH(LockPolicy, expectPolicy);
        QFETCH(bool, expectBiometric);

        Rig rig;
        if (!storedDigest.isNull())
            AwaitTask::run(rig.secure.write(LockProvider::PinHashKey, storedDigest));
        if (storedPolicy.isValid())
            rig.prefs.setValue(LockProvider::PolicyKey, storedPolicy);
        if (storedBiometric.isValid())
            rig.prefs.setValue(LockProvider::BiometricEnabledKey, storedBiometric);
        rig.prefs.setBool(LockProvider::RequireBiometricOnConnectKey, true);

        QSignalSpy changed(rig.lock.get(), &LockProvider::changed);
        QVERIFY(!rig.lock->loaded());
        rig.load();
        QVERIFY(rig.lock->loaded());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(rig.lock->pinSet(), expectPinSet);
        // With a PIN the start is locked under whatever policy the row stores, OnStartupOnly and
        // After5m included.
        QCOMPARE(rig.lock->locked(), expectPinSet);
        QCOMPARE(rig.lock->policy(), expectPolicy);
        QCOMPARE(rig.lock->biometricEnabled(), expectBiometric);
        QVERIFY(rig.lock->requireBiometricOnConnect());
    }

    // Guards against a failing keyring being read as "no PIN" (the lock
    // would open itself): the load says it failed, and a retry once the
    // keyring answers finds the PIN.
    void loadFailsWhenTheSecureStoreFails()
    {
        Rig rig;
        // Any text will do as a digest, since load() only looks for its presence and no PIN is
        // tried here.
        AwaitTask::run(rig.secure.write(LockProvider::PinHashKey, QStringLiteral("x")));
        rig.secure.failWith(SecureStoreResult::Status::AccessDenied);
        // Has to be registered before load() logs the line. It is also a check: Qt Test fails the
        // function if the announced message never comes.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral(
                                            "^\\[lock\\] secure store read of lock_pin_hash failed: access_denied")));
        rig.load();
        QVERIFY(rig.lock->loadFailed());
        QVERIFY(!rig.lock->loaded());
        // Both flags are false although a PIN is stored, so pinSet() and locked() say nothing
        // about the store until loaded() is true.
        QVERIFY(!rig.lock->pinSet());
        QVERIFY(!rig.lock->locked());

        rig.secure.failWith(SecureStoreResult::Status::Ok);
        QSignalSpy changed(rig.lock.get(), &LockProvider::changed);
        rig.lock->retryLoadFromUi();
        // The retry is started without a task to await, so the macro runs the event loop until
        // loading is done or its timeout passes.
        QTRY_VERIFY(rig.lock->loaded());
        QVERIFY(!rig.lock->loadFailed());
        QVERIFY(rig.lock->pinSet());
        QVERIFY(rig.lock->locked());
        // Only a lower bound is fixed here, unlike the single signal of a first load().
        QVERIFY(changed.count() >= 2);
    }

    // ---- lifecycle ----

    // Guards against the thresholds being off by one, the first background
    // time being overwritten, and hidden counting as background.
    void lifecycle_data()
    {
        QTest::addColumn<LockPolicy>("policy");
        QTest::addColumn<QList<LifecycleStep>>("steps");
        QTest::addColumn<bool>("expectLocked");
        using S = LifecycleStep;
        const auto in = Qt::ApplicationInactive;
        const auto paused = Qt::ApplicationSuspended;
        const auto back = Qt::ApplicationActive;
        QTest::addRow("immediate, back at once") << LockPolicy::Immediate << QList<S>{{in, 0}, {back, 0}} << true;
        // The time away is -30 s, less than the threshold of 0, and the lock still has to engage;
        // comparing elapsed time with the threshold alone would leave it open.
        QTest::addRow("immediate, clock set back") << LockPolicy::Immediate << QList<S>{{in, 0}, {back, -30}} << true;
        QTest::addRow("1m at 59 s") << LockPolicy::After1m << QList<S>{{in, 0}, {back, 59}} << false;
        // The threshold is inclusive: 59 s stays open, 60 s locks. The 5m and 15m rows repeat the
        // pair at 299 and 300 s and at 899 and 900 s.
        QTest::addRow("1m at 60 s") << LockPolicy::After1m << QList<S>{{in, 0}, {back, 60}} << true;
        // Uses the suspended state, which counts as background just as inactive does.
        QTest::addRow("5m at 299 s") << LockPolicy::After5m << QList<S>{{paused, 0}, {back, 299}} << false;
        QTest::addRow("5m at 300 s") << LockPolicy::After5m << QList<S>{{paused, 0}, {back, 300}} << true;
        QTest::addRow("15m at 899 s") << LockPolicy::After15m << QList<S>{{in, 0}, {back, 899}} << false;
        QTest::addRow("15m at 900 s") << LockPolicy::After15m << QList<S>{{in, 0}, {back, 900}} << true;
        QTest::addRow("startup only, an hour away")
            << LockPolicy::OnStartupOnly << QList<S>{{in, 0}, {back, 3600}} << false;
        // Counted from the first step, the absence is 360 s and passes the 300 s limit; counted
        // from the second it would be 60 s and the lock would stay open.
        QTest::addRow("first background time counts")
            << LockPolicy::After5m << QList<S>{{paused, 0}, {in, 300}, {back, 360}} << true;
        // The 120 s exceed the limit of 60 s, so this row would lock if the hidden state recorded
        // a time.
        QTest::addRow("hidden is not background")
            << LockPolicy::After1m << QList<S>{{Qt::ApplicationHidden, 0}, {back, 120}} << false;
        // The return at 30 s clears the recorded time, so the second active step has nothing to
        // measure. A time left in place would give 120 s and lock.
        QTest::addRow("return clears the time")
            << LockPolicy::After1m << QList<S>{{in, 0}, {back, 30}, {back, 120}} << false;
    }
    void lifecycle()
    {
        QFETCH(LockPolicy, policy);
        QFETCH(QList<LifecycleStep>, steps);
        QFETCH(bool, expectLocked);

        Rig rig;
        rig.load();
        QVERIFY(rig.setPin(QStringLiteral("1234")));
        // Comes before the spy is created, because setPolicy() emits changed too.
        rig.lock->setPolicy(policy);
        const QDateTime start = rig.now;
        QSignalSpy changed(rig.lock.get(), &LockProvider::changed);
        for (const LifecycleStep &step : steps) {
            // The clock moves before the state is delivered, since the provider reads the time
            // while handling the change.
            rig.now = start.addSecs(step.atSecond);
            rig.lock->didChangeAppLifecycleState(step.state);
        }
        QCOMPARE(rig.lock->locked(), expectLocked);
        // Only the locking itself notifies; recording or clearing a background time is silent.
        QCOMPARE(changed.count(), expectLocked ? 1 : 0);
        QVERIFY(!rig.lock->backgroundedAt());
    }

    // Guards against the lock engaging without a PIN (nothing could open it).
    void lifecycleWithoutPinIsIgnored()
    {
        Rig rig;
        rig.load();
        rig.lock->didChangeAppLifecycleState(Qt::ApplicationInactive);
        QVERIFY(!rig.lock->backgroundedAt());
        rig.lock->didChangeAppLifecycleState(Qt::ApplicationActive);
        QVERIFY(!rig.lock->locked());
    }

    // Guards against background times recorded before the holder knows
    // whether a PIN is set.
    void lifecycleBeforeLoadIsIgnored()
    {
        Rig rig;
        AwaitTask::run(rig.secure.write(LockProvider::PinHashKey, QStringLiteral("d")));
        rig.lock->didChangeAppLifecycleState(Qt::ApplicationInactive);
        rig.load();
        // Nothing is lost by ignoring the early step: load() locks anyway when it finds a digest.
        QVERIFY(!rig.lock->backgroundedAt());
    }

    // ---- lockNow, reset, setters ----

    // Guards against "Lock now" locking without a PIN.
    void lockNow()
    {
        Rig rig;
        rig.load();
        rig.lock->lockNow();
        QVERIFY(!rig.lock->locked());
        QVERIFY(rig.setPin(QStringLiteral("1234")));
        // Gives lockNow() a background time to clear; without this step the check below would pass
        // on its own.
        rig.lock->didChangeAppLifecycleState(Qt::ApplicationInactive);
        QSignalSpy changed(rig.lock.get(), &LockProvider::changed);
        rig.lock->lockNow();
        QVERIFY(rig.lock->locked());
        QVERIFY(!rig.lock->backgroundedAt());
        QCOMPARE(changed.count(), 1);
    }

    // Guards against reset dropping the user's policy or connect requirement,
    // or leaving biometric unlock on without a PIN.
    void resetKeepsPolicyAndConnectRequirement()
    {
        Rig rig;
        rig.load();
        // All three settings are moved off their defaults, so a reset that falls back to them
        // would be noticed.
        rig.lock->setPolicy(LockPolicy::After15m);
        rig.lock->setRequireBiometricOnConnect(true);
        rig.lock->setBiometricEnabled(true);
        QVERIFY(rig.setPin(QStringLiteral("1234")));
        rig.lock->lockNow();
        rig.secure.operations.clear();

        QSignalSpy changed(rig.lock.get(), &LockProvider::changed);
        AwaitTask::run(rig.lock->reset());
        // The PIN, the lock and the biometric flag all change, but listeners hear of it once.
        QCOMPARE(changed.count(), 1);
        // The digest goes first because it alone decides whether a PIN is set. If the second
        // removal never happened, a stray salt would be left and no PIN; the other order could
        // leave a digest that no PIN can match.
        QCOMPARE(rig.secure.writesAndRemovals(),
                 (QStringList{QStringLiteral("remove lock_pin_hash"), QStringLiteral("remove lock_pin_salt")}));
        QVERIFY(rig.secure.keys().isEmpty());
        QVERIFY(!rig.lock->pinSet());
        QVERIFY(!rig.lock->locked());
        QVERIFY(!rig.lock->biometricEnabled());
        // Checks the stored value as well as the one in memory, or the flag would be back after a
        // restart.
        QCOMPARE(rig.prefs.boolean(LockProvider::BiometricEnabledKey), std::optional<bool>(false));
        QCOMPARE(rig.lock->policy(), LockPolicy::After15m);
        QCOMPARE(rig.prefs.string(LockProvider::PolicyKey), std::optional<QString>(QStringLiteral("15m")));
        QVERIFY(rig.lock->requireBiometricOnConnect());

        // A restart after reset starts unlocked.
        LockProvider restarted(rig.prefs, rig.secure, rig.host);
        // A second provider on the same stores plays the part of the next run; it has to load
        // before its state means anything.
        AwaitTask::run(restarted.load());
        QVERIFY(!restarted.locked());
        QCOMPARE(restarted.policy(), LockPolicy::After15m);
    }

    // Guards against a setting that changes in memory but is not stored.
    void settersStoreAndNotify()
    {
        Rig rig;
        rig.load();
        QSignalSpy changed(rig.lock.get(), &LockProvider::changed);
        rig.lock->setPolicy(LockPolicy::OnStartupOnly);
        rig.lock->setBiometricEnabled(true);
        rig.lock->setRequireBiometricOnConnect(true);
        // One signal for each setter, as each value differs from what load() found in the empty
        // store.
        QCOMPARE(changed.count(), 3);

        LockProvider restarted(rig.prefs, rig.secure, rig.host);
        // Reads the settings back through load() in a new provider, so a value kept only in the
        // first one's memory fails.
        AwaitTask::run(restarted.load());
        QCOMPARE(restarted.policy(), LockPolicy::OnStartupOnly);
        QVERIFY(restarted.biometricEnabled());
        QVERIFY(restarted.requireBiometricOnConnect());
    }

    // ---- operating-system verification ----

    // Guards against offering verification that the machine cannot do.
    void biometricAvailable_data()
    {
        QTest::addColumn<bool>("available");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<bool>("expected");
        QTest::addRow("supported and enrolled") << true << QStringList{"fingerprint"} << false << true;
        // Support alone is not enough: at least one enrolled kind is needed as well, and the next
        // row shows that enrolment alone does not do either.
        QTest::addRow("supported, nothing enrolled") << true << QStringList{} << false << false;
        QTest::addRow("not supported") << false << QStringList{"face"} << false << false;
        // An exception from the host's query has to come out as "not available" and must not reach
        // the caller.
        QTest::addRow("service error") << true << QStringList{"face"} << true << false;
    }
    void biometricAvailable()
    {
        QFETCH(bool, available);
        QFETCH(QStringList, kinds);
        QFETCH(bool, throws);
        QFETCH(bool, expected);
        Rig rig;
        rig.host.authAvailable = available;
        rig.host.kinds = kinds;
        rig.host.throwOnQuery = throws;
        QCOMPARE(rig.lock->biometricAvailable(), expected);
    }

    // Guards against screens that never learn of verification the host
    // finds only after a look (polkit answers over the bus): loading and the
    // screens' request ask the host to look, and its answer reaches them.
    void biometricAvailabilityFollowsTheHost()
    {
        Rig rig;
        QSignalSpy availability(rig.lock.get(), &LockProvider::biometricAvailabilityChanged);
        // Constructing the provider does not ask the host; the first look comes with load().
        QCOMPARE(rig.host.authRefreshes, 0);
        rig.load();
        QCOMPARE(rig.host.authRefreshes, 1);
        rig.lock->refreshBiometricAvailability();
        QCOMPARE(rig.host.authRefreshes, 2);
        QVERIFY(!rig.lock->biometricAvailable());

        // Set before setLocalAuth(), because availability needs both support and an enrolled kind
        // by the time the host announces its answer.
        rig.host.kinds = {QStringLiteral("system")};
        rig.host.setLocalAuth(true, {});
        QCOMPARE(availability.count(), 1);
        QVERIFY(rig.lock->biometricAvailable());
        // The enrolled kind stays in place, so the change to unavailable comes from the lost
        // support alone.
        rig.host.setLocalAuth(false, {});
        QCOMPARE(availability.count(), 2);
        QVERIFY(!rig.lock->biometricAvailable());
    }

    // Guards against biometric unlock when the user has not allowed it, and
    // against a failed or cancelled prompt unlocking.
    void tryUnlockWithBiometric_data()
    {
        QTest::addColumn<bool>("pinSet");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<int>("expectPrompts");
        QTest::addRow("verified") << true << true << true << false << true << 1;
        QTest::addRow("refused") << true << true << false << false << false << 1;
        QTest::addRow("service error") << true << true << true << true << false << 1;
        // In this row and the next no prompt may appear at all. The count tells that apart from a
        // prompt that was shown and refused, as both return false.
        QTest::addRow("not allowed") << true << false << true << false << false << 0;
        QTest::addRow("no PIN") << false << true << true << false << false << 0;
    }
    void tryUnlockWithBiometric()
    {
        QFETCH(bool, pinSet);
        QFETCH(bool, enabled);
        QFETCH(bool, answer);
        QFETCH(bool, throws);
        QFETCH(bool, expected);
        QFETCH(int, expectPrompts);
        Rig rig;
        rig.load();
        if (pinSet) {
            QVERIFY(rig.setPin(QStringLiteral("1234")));
            // Inside the condition because lockNow() does nothing without a PIN.
            rig.lock->lockNow();
        }
        rig.lock->setBiometricEnabled(enabled);
        rig.host.authAnswer = answer;
        rig.host.throwOnAuth = throws;

        QCOMPARE(AwaitTask::run(rig.lock->tryUnlockWithBiometric(QStringLiteral("Unlock Halvex"))), expected);
        QCOMPARE(rig.host.authCalls, expectPrompts);
        // The guard is needed because first() must not be called on an empty list, which is what
        // the rows without a prompt leave.
        if (expectPrompts > 0)
            QCOMPARE(rig.host.reasons.first(), QStringLiteral("Unlock Halvex"));
        // "Refused" gives true and not false, so still locked; "no PIN" is unlocked although the
        // attempt returned false, since there was nothing to lock.
        QCOMPARE(rig.lock->locked(), pinSet && !expected);
    }

    // Guards against the connect verification depending on, or changing,
    // the lock state, and against a host error escaping into the tunnel.
    void authenticateForConnect_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<bool>("expected");
        QTest::addRow("verified") << true << false << true;
        QTest::addRow("refused") << false << false << false;
        QTest::addRow("service error") << true << true << false;
    }
    void authenticateForConnect()
    {
        QFETCH(bool, answer);
        QFETCH(bool, throws);
        QFETCH(bool, expected);
        Rig rig;
        rig.load();
        QVERIFY(rig.setPin(QStringLiteral("1234")));
        // Locked on purpose: the connect verification has to work in this state and, even when it
        // succeeds, must not open the lock.
        rig.lock->lockNow();
        rig.lock->setRequireBiometricOnConnect(true);
        rig.host.authAnswer = answer;
        rig.host.throwOnAuth = throws;

        // Goes through the ConnectVerifier interface, so the calls are made as by a caller that
        // knows nothing else of the provider.
        ConnectVerifier &verifier = *rig.lock;
        QVERIFY(verifier.requireBiometricOnConnect());
        QSignalSpy changed(rig.lock.get(), &LockProvider::changed);
        const QString reason = QStringLiteral("Authenticate to connect Halvex VPN");
        QCOMPARE(AwaitTask::run(verifier.authenticateForConnect(reason)), expected);
        // Exactly one prompt with the unchanged text, also in the "service error" row, where the
        // host records the reason before it throws.
        QCOMPARE(rig.host.reasons, QStringList{reason});
        QVERIFY(rig.lock->locked());
        QCOMPARE(changed.count(), 0);
    }
};

// Needs no display, as only a QCoreApplication is created; the application states are handed to
// the provider directly instead of coming from a window system.
QTEST_GUILESS_MAIN(TestLockProvider)
#include "tst_lock_provider.moc"
