// SPDX-License-Identifier: MIT
// System authentication through polkit, against python3-dbusmock's polkitd
// template on a private bus that plays the system bus: the test owns
// whatever answers there, and each test starts its own authority.
#include "platform/linux/LinuxHostPlatform.h"
#include "platform/linux/PolkitAuthenticator.h"
#include "services/lock/LockProvider.h"
#include "services/storage/MemoryPreferencesStore.h"
#include "services/storage/MemorySecureStore.h"
#include "support/AwaitTask.h"
#include "support/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

#include <memory>

using Availability = PolkitAuthenticator::Availability;
using Outcome = PolkitAuthenticator::Outcome;
using namespace std::chrono_literals;

namespace {

const QString kConnectionName = QStringLiteral("polkit-test-bus");
const QString kMockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString kTestInterface = QStringLiteral("net.halvex.Test");
const QString kOtherAction = QStringLiteral("org.freedesktop.policykit.exec");

// What CheckAuthorization received, as the stand-in authority saw it.
struct SeenCheck {
    QString subjectKind;
    uint pid = 0;
    qulonglong startTime = 0;
    int uid = -1;
    QString detailTypes; // "name:type" of each subject detail, sorted
    QString actionId;
    uint flags = 0;
    QString cancellationId;
    uint details = 0;
};

// A python literal list of strings.
QString pythonList(const QStringList &items)
{
    QStringList quoted;
    for (const QString &item : items)
        quoted.append(QLatin1Char('\'') + item + QLatin1Char('\''));
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// An authority served by the test's own connection: Qt delivers a call to
// a name that connection owns in the calling thread, so its answer is in
// before the caller's await begins, the case that a busy machine produces
// now and then with a remote authority.
class InProcessAuthority : public QDBusVirtualObject {
public:
    int checks = 0;

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() != QLatin1String("CheckAuthorization"))
            return false;
        ++checks;
        QDBusArgument result;
        result.beginStructure();
        result << true << false;
        result.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
        result.endMap();
        result.endStructure();
        return connection.send(message.createReply(QVariant::fromValue(result)));
    }
};

} // namespace

class TestPolkitAuth : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void startTimeFromStat_data();
    void startTimeFromStat();

    void availabilityFollowsTheAuthority_data();
    void availabilityFollowsTheAuthority();
    void verification_data();
    void verification();
    void asksForThisProcessWithInteraction();
    void unansweredPromptTimesOutAndIsCancelled();
    void callersDuringAPromptJoinIt();
    void callersOfOneMomentJoinAnAnswerAlreadyIn();
    void vanishedAuthorityTurnsAvailabilityOff();
    void hostAndLockFollowPolkit();

private:
    QDBusConnection bus() const { return m_bus.connection(); }
    bool startAuthority();
    void stopAuthority();
    QDBusMessage mock(const QString &method, const QVariantList &arguments,
                      const QString &interface = kMockInterface) const;
    bool addMethod(const QString &interface, const QString &name, const QString &in, const QString &out,
                   const QString &code) const;
    // Makes EnumerateActions list these actions (the real authority's view
    // of the installed policy files).
    bool installActions(const QStringList &actions) const;
    // Replaces CheckAuthorization: records what it receives and answers with
    // the given python tuple.
    bool answerChecksWith(const QString &pythonResult) const;
    std::optional<SeenCheck> lastCheck() const;
    int callsOf(const QString &method) const;

    QString m_python;
    PrivateBus m_bus{kConnectionName};
    std::unique_ptr<QProcess> m_authority;
};

void TestPolkitAuth::initTestCase()
{
    // The system's python: another one first on the PATH may lack the
    // Debian package.
    for (const QString &python : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        QProcess probe;
        probe.start(python, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
        if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0) {
            m_python = python;
            break;
        }
    }
    QVERIFY2(!m_python.isEmpty(), "python3-dbusmock is needed (scripts/setup.sh installs it)");

    const QString busProblem = m_bus.start();
    QVERIFY2(busProblem.isEmpty(), qPrintable(busProblem));
}

void TestPolkitAuth::cleanupTestCase()
{
    m_bus.stop();
}

void TestPolkitAuth::init()
{
    // Every test but the ones about a missing authority (and the one that
    // reads no bus) starts with one.
    const QByteArray row = QTest::currentDataTag() ? QByteArray(QTest::currentDataTag()) : QByteArray();
    if (row == "no polkit" || QByteArray(QTest::currentTestFunction()) == "startTimeFromStat")
        return;
    QVERIFY(startAuthority());
}

void TestPolkitAuth::cleanup()
{
    stopAuthority();
}

bool TestPolkitAuth::startAuthority()
{
    m_authority = m_bus.startMock(m_python,
                                  {QStringLiteral("--template"), QStringLiteral("polkitd"), QStringLiteral("--system")},
                                  QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), PolkitAuthenticator::Service);
    return m_authority != nullptr;
}

void TestPolkitAuth::stopAuthority()
{
    QVERIFY(m_bus.stopMock(m_authority, PolkitAuthenticator::Service));
}

QDBusMessage TestPolkitAuth::mock(const QString &method, const QVariantList &arguments, const QString &interface) const
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(PolkitAuthenticator::Service, PolkitAuthenticator::Path, interface, method);
    call.setArguments(arguments);
    const QDBusMessage reply = bus().call(call, QDBus::Block, 10000);
    if (reply.type() == QDBusMessage::ErrorMessage)
        qWarning() << method << reply.errorName() << reply.errorMessage();
    return reply;
}

bool TestPolkitAuth::addMethod(const QString &interface, const QString &name, const QString &in, const QString &out,
                               const QString &code) const
{
    return mock(QStringLiteral("AddMethod"), {interface, name, in, out, code}).type() == QDBusMessage::ReplyMessage;
}

bool TestPolkitAuth::installActions(const QStringList &actions) const
{
    // implicit_active 1: auth_self.
    const QString code =
        QStringLiteral("ret = [(a, 'description', 'message', 'vendor', '', '', dbus.UInt32(0), dbus.UInt32(0), "
                       "dbus.UInt32(1), dbus.Dictionary({}, signature='ss')) for a in %1]")
            .arg(pythonList(actions));
    return addMethod(PolkitAuthenticator::Interface, QStringLiteral("EnumerateActions"), QStringLiteral("s"),
                     QStringLiteral("a(ssssssuuua{ss})"), code);
}

bool TestPolkitAuth::answerChecksWith(const QString &pythonResult) const
{
    // Plain loops only: code run by the mock cannot see its own locals from
    // inside a comprehension.
    const QString record =
        QStringLiteral(
            "s = args[0]\n"
            "d = s[1]\n"
            "names = []\n"
            "for k in sorted(d.keys()):\n"
            "    names.append(k + ':' + type(d[k]).__name__)\n"
            "self.last_check = (str(s[0]), dbus.UInt32(d.get('pid', 0)), dbus.UInt64(d.get('start-time', 0)), "
            "dbus.Int32(d.get('uid', -1)), ','.join(names), str(args[1]), dbus.UInt32(args[3]), str(args[4]), "
            "dbus.UInt32(len(args[2])))\n"
            "ret = %1\n")
            .arg(pythonResult);
    return addMethod(PolkitAuthenticator::Interface, QStringLiteral("CheckAuthorization"),
                     QStringLiteral("(sa{sv})sa{ss}us"), QStringLiteral("(bba{ss})"), record)
           && addMethod(kTestInterface, QStringLiteral("LastCheck"), QString(), QStringLiteral("(sutissusu)"),
                        QStringLiteral("ret = self.last_check"));
}

std::optional<SeenCheck> TestPolkitAuth::lastCheck() const
{
    const QDBusMessage reply = mock(QStringLiteral("LastCheck"), {}, kTestInterface);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    SeenCheck seen;
    const auto check = reply.arguments().constFirst().value<QDBusArgument>();
    check.beginStructure();
    check >> seen.subjectKind >> seen.pid >> seen.startTime >> seen.uid >> seen.detailTypes >> seen.actionId
        >> seen.flags >> seen.cancellationId >> seen.details;
    check.endStructure();
    return seen;
}

int TestPolkitAuth::callsOf(const QString &method) const
{
    const QDBusMessage reply = mock(QStringLiteral("GetMethodCalls"), {method});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return -1;
    const auto calls = reply.arguments().constFirst().value<QDBusArgument>();
    int count = 0;
    calls.beginArray();
    while (!calls.atEnd()) {
        qulonglong when = 0;
        QVariantList arguments;
        calls.beginStructure();
        calls >> when >> arguments;
        calls.endStructure();
        ++count;
    }
    calls.endArray();
    return count;
}

// Guards against naming another process (or none) to polkit: the start time
// is field 22, counted after the command name, which may hold spaces and
// parentheses of its own.
void TestPolkitAuth::startTimeFromStat_data()
{
    QTest::addColumn<QByteArray>("stat");
    QTest::addColumn<qulonglong>("expected"); // 0: none
    const QByteArray tail = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 9876543 4096 300\n";
    QTest::newRow("plain name") << QByteArray("4242 (halvex) S") + tail << 9876543ull;
    QTest::newRow("spaces and parentheses in the name") << QByteArray("4242 (a) b (c) S") + tail << 9876543ull;
    QTest::newRow("no name") << QByteArray("4242 S 0 0 0") << 0ull;
    QTest::newRow("cut short") << QByteArray("4242 (halvex) S 1 2 3") << 0ull;
    QTest::newRow("not a number") << QByteArray("4242 (halvex) S 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 x9 1") << 0ull;
    QTest::newRow("empty") << QByteArray() << 0ull;
}

void TestPolkitAuth::startTimeFromStat()
{
    QFETCH(QByteArray, stat);
    QFETCH(qulonglong, expected);
    const std::optional<quint64> startTime = PolkitAuthenticator::startTimeFromStat(stat);
    QCOMPARE(startTime.value_or(0), expected);
}

// Offered only while the authority answers and knows the product's action.
void TestPolkitAuth::availabilityFollowsTheAuthority_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<Availability>("expected");
    const QString ours = LinuxHostPlatform::polkitActionId();
    QTest::newRow("action installed") << QStringList{kOtherAction, ours} << Availability::Available;
    QTest::newRow("action not installed") << QStringList{kOtherAction} << Availability::ActionMissing;
    QTest::newRow("a longer action of the same prefix")
        << QStringList{ours + QStringLiteral(".more")} << Availability::ActionMissing;
    QTest::newRow("no polkit") << QStringList{} << Availability::NoAuthority;
}

void TestPolkitAuth::availabilityFollowsTheAuthority()
{
    QFETCH(QStringList, installed);
    QFETCH(Availability, expected);
    if (m_authority)
        QVERIFY(installActions(installed));

    PolkitAuthenticator authenticator(bus(), LinuxHostPlatform::polkitActionId());
    QCOMPARE(authenticator.availability(), Availability::Unknown);
    QSignalSpy changed(&authenticator, &PolkitAuthenticator::availabilityChanged);
    QCOMPARE(AwaitTask::run(authenticator.probe()), expected);
    QCOMPARE(authenticator.availability(), expected);
    QCOMPARE(authenticator.available(), expected == Availability::Available);
    QCOMPARE(changed.count(), 1);

    // The same answer again changes nothing.
    QCOMPARE(AwaitTask::run(authenticator.probe()), expected);
    QCOMPARE(changed.count(), 1);
}

// Each answer of the authority (or its absence) gives its own outcome.
void TestPolkitAuth::verification_data()
{
    QTest::addColumn<QStringList>("allowed");
    QTest::addColumn<QString>("answer"); // empty: the template's own answer
    QTest::addColumn<Outcome>("expected");
    const QString ours = LinuxHostPlatform::polkitActionId();
    QTest::newRow("allowed") << QStringList{ours} << QString() << Outcome::Allowed;
    QTest::newRow("denied") << QStringList{} << QString() << Outcome::Denied;
    // The check names the product's action, not just any.
    QTest::newRow("only another action allowed") << QStringList{kOtherAction} << QString() << Outcome::Denied;
    QTest::newRow("dismissed") << QStringList{}
                               << QStringLiteral("(False, False, dbus.Dictionary({'polkit.dismissed': 'true'}, "
                                                 "signature='ss'))")
                               << Outcome::Dismissed;
    QTest::newRow("no agent to ask") << QStringList{}
                                     << QStringLiteral("(False, True, dbus.Dictionary({}, signature='ss'))")
                                     << Outcome::NoAgent;
    QTest::newRow("no polkit") << QStringList{} << QString() << Outcome::NoAuthority;
}

void TestPolkitAuth::verification()
{
    QFETCH(QStringList, allowed);
    QFETCH(QString, answer);
    QFETCH(Outcome, expected);
    if (m_authority) {
        QVERIFY(mock(QStringLiteral("SetAllowed"), {allowed}).type() == QDBusMessage::ReplyMessage);
        if (!answer.isEmpty())
            QVERIFY(answerChecksWith(answer));
    }

    PolkitAuthenticator authenticator(bus(), LinuxHostPlatform::polkitActionId());
    QCOMPARE(AwaitTask::run(authenticator.authenticate(QStringLiteral("Unlock Halvex"))), expected);
    if (expected == Outcome::NoAuthority)
        QCOMPARE(authenticator.availability(), Availability::NoAuthority);
}

// The authority must be asked about this very process, by pid and start
// time, with interaction allowed (or no agent would ever ask the user).
void TestPolkitAuth::asksForThisProcessWithInteraction()
{
    QVERIFY(answerChecksWith(QStringLiteral("(True, False, dbus.Dictionary({}, signature='ss'))")));
    PolkitAuthenticator authenticator(bus(), LinuxHostPlatform::polkitActionId());
    QCOMPARE(AwaitTask::run(authenticator.authenticate(QStringLiteral("Unlock Halvex"))), Outcome::Allowed);

    const std::optional<SeenCheck> seen = lastCheck();
    QVERIFY(seen);
    QCOMPARE(seen->subjectKind, QStringLiteral("unix-process"));
    QCOMPARE(qint64(seen->pid), QCoreApplication::applicationPid());
    QFile stat(QStringLiteral("/proc/self/stat"));
    QVERIFY(stat.open(QIODevice::ReadOnly));
    const std::optional<quint64> startTime = PolkitAuthenticator::startTimeFromStat(stat.readAll());
    QVERIFY(startTime && *startTime > 0);
    QCOMPARE(seen->startTime, *startTime);
    QCOMPARE(seen->uid, int(::getuid()));
    // polkitd reads pid as uint32, start-time as uint64 and uid as int32.
    QCOMPARE(seen->detailTypes, QStringLiteral("pid:UInt32,start-time:UInt64,uid:Int32"));
    QCOMPARE(seen->actionId, LinuxHostPlatform::polkitActionId());
    QCOMPARE(seen->flags, 1u); // AllowUserInteraction
    QVERIFY(!seen->cancellationId.isEmpty());
    QCOMPARE(seen->details, 0u);
}

// A prompt left open past the time-out ends as TimedOut, and the check is
// cancelled so the agent's dialog goes away.
void TestPolkitAuth::unansweredPromptTimesOutAndIsCancelled()
{
    QVERIFY(mock(QStringLiteral("SetAllowed"), {QStringList{LinuxHostPlatform::polkitActionId()}}).type()
            == QDBusMessage::ReplyMessage);
    QVERIFY(mock(QStringLiteral("SimulateHang"), {true}).type() == QDBusMessage::ReplyMessage);
    QVERIFY(addMethod(PolkitAuthenticator::Interface, QStringLiteral("CancelCheckAuthorization"), QStringLiteral("s"),
                      QString(), QString()));

    PolkitAuthenticator authenticator(bus(), LinuxHostPlatform::polkitActionId());
    authenticator.setPromptTimeout(300ms);
    QCOMPARE(AwaitTask::run(authenticator.authenticate(QStringLiteral("Unlock Halvex"))), Outcome::TimedOut);
    QCOMPARE(callsOf(QStringLiteral("CancelCheckAuthorization")), 1);

    // The next prompt is a new check, not the one that timed out.
    QVERIFY(mock(QStringLiteral("SimulateHang"), {false}).type() == QDBusMessage::ReplyMessage);
    QCOMPARE(AwaitTask::run(authenticator.authenticate(QStringLiteral("Unlock Halvex"))), Outcome::Allowed);
    mock(QStringLiteral("ReleaseHangingCalls"), {});
}

// A second request while the agent already asks joins that prompt instead
// of stacking a second dialog.
void TestPolkitAuth::callersDuringAPromptJoinIt()
{
    QVERIFY(answerChecksWith(QStringLiteral("(True, False, dbus.Dictionary({}, signature='ss'))")));
    PolkitAuthenticator authenticator(bus(), LinuxHostPlatform::polkitActionId());
    QCoro::Task<Outcome> first = authenticator.authenticate(QStringLiteral("Unlock Halvex"));
    QCoro::Task<Outcome> second = authenticator.authenticate(QStringLiteral("Authenticate to connect Halvex VPN"));
    QCOMPARE(AwaitTask::run(std::move(first)), Outcome::Allowed);
    QCOMPARE(AwaitTask::run(std::move(second)), Outcome::Allowed);
    QCOMPARE(callsOf(QStringLiteral("CheckAuthorization")), 1);

    // Once answered, the next request asks again.
    QCOMPARE(AwaitTask::run(authenticator.authenticate(QStringLiteral("Unlock Halvex"))), Outcome::Allowed);
    QCOMPARE(callsOf(QStringLiteral("CheckAuthorization")), 2);
}

// Guards against the join depending on thread timing: when the answer has
// reached the bus thread before the verification awaits it, the
// verification must still end through the event loop, so a caller of the
// same moment joins it instead of starting a second prompt.
void TestPolkitAuth::callersOfOneMomentJoinAnAnswerAlreadyIn()
{
    stopAuthority();
    InProcessAuthority authority;
    QVERIFY(bus().registerVirtualObject(PolkitAuthenticator::Path, &authority));
    QVERIFY(bus().registerService(PolkitAuthenticator::Service));
    PolkitAuthenticator authenticator(bus(), LinuxHostPlatform::polkitActionId());
    QCoro::Task<Outcome> first = authenticator.authenticate(QStringLiteral("Unlock Halvex"));
    QCoro::Task<Outcome> second = authenticator.authenticate(QStringLiteral("Authenticate to connect Halvex VPN"));
    const Outcome firstOutcome = AwaitTask::run(std::move(first));
    const Outcome secondOutcome = AwaitTask::run(std::move(second));
    const int checks = authority.checks;
    bus().unregisterService(PolkitAuthenticator::Service);
    bus().unregisterObject(PolkitAuthenticator::Path);
    QCOMPARE(firstOutcome, Outcome::Allowed);
    QCOMPARE(secondOutcome, Outcome::Allowed);
    QCOMPARE(checks, 1);
}

void TestPolkitAuth::vanishedAuthorityTurnsAvailabilityOff()
{
    QVERIFY(installActions({LinuxHostPlatform::polkitActionId()}));
    PolkitAuthenticator authenticator(bus(), LinuxHostPlatform::polkitActionId());
    QCOMPARE(AwaitTask::run(authenticator.probe()), Availability::Available);

    stopAuthority();
    QSignalSpy changed(&authenticator, &PolkitAuthenticator::availabilityChanged);
    QCOMPARE(AwaitTask::run(authenticator.authenticate(QStringLiteral("Unlock Halvex"))), Outcome::NoAuthority);
    QCOMPARE(authenticator.availability(), Availability::NoAuthority);
    QCOMPARE(changed.count(), 1);
}

// The Linux host and the lock holder on top of it: the switches' source of
// truth follows polkit, and a verification goes through to the authority.
void TestPolkitAuth::hostAndLockFollowPolkit()
{
    QVERIFY(installActions({LinuxHostPlatform::polkitActionId()}));
    QVERIFY(mock(QStringLiteral("SetAllowed"), {QStringList{LinuxHostPlatform::polkitActionId()}}).type()
            == QDBusMessage::ReplyMessage);

    LinuxHostPlatform host(bus());
    MemoryPreferencesStore preferences;
    MemorySecureStore secure;
    LockProvider lock(preferences, secure, host);
    QSignalSpy hostChanged(&host, &HostPlatform::localAuthChanged);
    QSignalSpy lockChanged(&lock, &LockProvider::biometricAvailabilityChanged);

    // Nothing known before the first probe; the probe answers later.
    QVERIFY(!host.localAuthAvailable());
    QVERIFY(!lock.biometricAvailable());
    lock.refreshBiometricAvailability();
    QTRY_COMPARE(hostChanged.count(), 1);
    QCOMPARE(lockChanged.count(), 1);
    QVERIFY(host.localAuthAvailable());
    QVERIFY(!host.enrolledLocalAuthKinds().isEmpty());
    QVERIFY(lock.biometricAvailable());

    QVERIFY(AwaitTask::run(host.authenticateLocally(QStringLiteral("Unlock Halvex"))));
    QVERIFY(AwaitTask::run(lock.authenticateForConnect(QStringLiteral("Authenticate to connect Halvex VPN"))));
    QVERIFY(mock(QStringLiteral("SetAllowed"), {QStringList{}}).type() == QDBusMessage::ReplyMessage);
    QVERIFY(!AwaitTask::run(lock.authenticateForConnect(QStringLiteral("Authenticate to connect Halvex VPN"))));

    // polkit goes away: the next look turns the switches off.
    stopAuthority();
    host.refreshLocalAuth();
    QTRY_COMPARE(hostChanged.count(), 2);
    QVERIFY(!host.localAuthAvailable());
    QVERIFY(host.enrolledLocalAuthKinds().isEmpty());
    QVERIFY(!lock.biometricAvailable());
    QVERIFY(!AwaitTask::run(host.authenticateLocally(QStringLiteral("Unlock Halvex"))));
}

QTEST_GUILESS_MAIN(TestPolkitAuth)
#include "tst_polkit_auth.moc"
