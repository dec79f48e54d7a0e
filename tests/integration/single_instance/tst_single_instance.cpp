// SPDX-License-Identifier: MIT
#include "services/desktop/InstanceClient.h"
#include "services/desktop/InstanceRequest.h"
#include "services/desktop/InstanceServer.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

#include <atomic>
#include <memory>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using Command = InstanceRequest::Command;
// Lets the optional serve as a QTest data column, both in addColumn() and in QFETCH.
Q_DECLARE_METATYPE(std::optional<InstanceRequest>)

namespace {

const QString kLink = QStringLiteral("halvex://u1:k1@node.example:8443");

// What a crashed client leaves: a socket file nobody listens on.
bool leaveStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zeroed, so the copied path is followed by a terminating zero.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    // A path that exactly fills sun_path is refused too, because the terminating zero needs one
    // byte.
    if (fd < 0 || size_t(bytes.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    // bind() creates the file and close() does not remove it. As listen() is never called, a later
    // connect finds the file but is refused.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}

struct Run {
    // Stays -1 for a client that crashed or was killed at the deadline, so such a run matches
    // neither of the expected codes, 0 and 1.
    int exitCode = -1;
    QByteArray output;
};

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void init();

    void requestLines_data();
    void requestLines();
    void argumentsChooseTheRequest();

    void answersOneRequestPerConnection();
    void malformedAndOversizedLinesAreDropped();
    void silentConnectionIsDropped();
    void staleSocketIsTakenOver();
    void secondListenerStandsBack();
    void deliveryWaitsForABusyClient_data();
    void deliveryWaitsForABusyClient();

    void secondStartHandsItsLinkOverAndLeaves();
    void commandsWithoutARunningClientExitOne();
    void twoRealClients();
    void secondStartWaitsForABusyClient();

private:
    // Sends request from a worker thread (the client blocks) while this
    // thread's event loop serves it.
    std::optional<QByteArray> sendWhileServing(const InstanceRequest &request);
    Run runClient(const QStringList &arguments, int timeoutMs = 20000);
    QProcessEnvironment clientEnvironment() const;

    QTemporaryDir m_runtime;
    QString m_name;
    // Filled by the responders of the servers in this process, in the order the requests arrive;
    // emptied before each test.
    QList<InstanceRequest> m_received;
};

void TestSingleInstance::init()
{
    QVERIFY(m_runtime.isValid());
    // The socket lives in the runtime folder; each test has its own.
    const QString folder = m_runtime.path() + QStringLiteral("/") + QString::fromLatin1(QTest::currentTestFunction());
    // Data rows share one function name and therefore one folder; mkpath() also succeeds when the
    // folder already exists.
    QDir().mkpath(folder);
    // A runtime folder is meant to be open to its owner only, which is mode 0700.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Has to be set before defaultName() is asked, since the socket path follows from it.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    m_name = InstanceServer::defaultName();
    // Makes sure the tests use their own socket and not that of a client running in the user's
    // session.
    QVERIFY(m_name.startsWith(folder));
    m_received.clear();
}

void TestSingleInstance::requestLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<std::optional<InstanceRequest>>("expected");
    QTest::newRow("show") << QByteArray(R"({"command":"show"})") << std::optional<InstanceRequest>({Command::Show, {}});
    QTest::newRow("status with newline") << QByteArray("{\"command\":\"status\"}\n")
                                         << std::optional<InstanceRequest>({Command::Status, {}});
    QTest::newRow("connect ignores a link") << QByteArray(R"({"command":"connect","link":"halvex://a"})")
                                            << std::optional<InstanceRequest>({Command::Connect, {}});
    QTest::newRow("config link") << QByteArray(R"({"command":"open-link","link":"halvex://u1:k1@node.example:8443"})")
                                 << std::optional<InstanceRequest>({Command::OpenLink, kLink});
    QTest::newRow("sign-in link, any case")
        << QByteArray(R"({"command":"open-link","link":"HALVEX-LOGIN://?n=abc"})")
        << std::optional<InstanceRequest>({Command::OpenLink, QStringLiteral("HALVEX-LOGIN://?n=abc")});
    QTest::newRow("web link refused") << QByteArray(R"({"command":"open-link","link":"https://example.com"})")
                                      << std::optional<InstanceRequest>();
    QTest::newRow("file link refused") << QByteArray(R"({"command":"open-link","link":"file:///etc/passwd"})")
                                       << std::optional<InstanceRequest>();
    QTest::newRow("open without link") << QByteArray(R"({"command":"open-link"})") << std::optional<InstanceRequest>();
    QTest::newRow("unknown command") << QByteArray(R"({"command":"format-disk"})") << std::optional<InstanceRequest>();
    QTest::newRow("not an object") << QByteArray(R"(["show"])") << std::optional<InstanceRequest>();
    QTest::newRow("cut short") << QByteArray(R"({"command":"sh)") << std::optional<InstanceRequest>();
    QTest::newRow("empty") << QByteArray() << std::optional<InstanceRequest>();
    QTest::newRow("over the limit") << (QByteArray(R"({"command":"open-link","link":"halvex://)")
                                        + QByteArray(kInstanceLineLimit, 'a') + "\"}")
                                    << std::optional<InstanceRequest>();
}

// Guards the line format both ends speak, and that only client links pass.
void TestSingleInstance::requestLines()
{
    QFETCH(QByteArray, line);
    QFETCH(std::optional<InstanceRequest>, expected);
    const std::optional<InstanceRequest> parsed = parseInstanceRequest(line);
    QCOMPARE(parsed.has_value(), expected.has_value());
    // Refused lines end here, as there is nothing to dereference below.
    if (!expected)
        return;
    QCOMPARE(int(parsed->command), int(expected->command));
    QCOMPARE(parsed->link, expected->link);
    // Encoding what was parsed and parsing it again must give the same request, so both directions
    // agree on the format.
    QCOMPARE(parseInstanceRequest(encodeInstanceRequest(*parsed)), parsed);
}

void TestSingleInstance::argumentsChooseTheRequest()
{
    QCOMPARE(requestForArguments({}), (InstanceRequest{Command::Show, {}}));
    QCOMPARE(requestForArguments({QStringLiteral("/tmp/file.txt"), kLink}),
             (InstanceRequest{Command::OpenLink, kLink}));
    QCOMPARE(requestForArguments({QStringLiteral("https://example.com")}), (InstanceRequest{Command::Show, {}}));
}

std::optional<QByteArray> TestSingleInstance::sendWhileServing(const InstanceRequest &request)
{
    const QString name = m_name;
    QFuture<std::optional<QByteArray>> answer = QtConcurrent::run(
        [name, request] { return InstanceClient::send(name, request, std::chrono::milliseconds(5000)); });
    const QDeadlineTimer deadline(10000);
    while (!answer.isFinished() && !deadline.hasExpired())
        QTest::qWait(10);
    return answer.isFinished() ? answer.result() : std::nullopt;
}

// Guards the exchange over a real socket: the responder's line comes back
// for each connection, and the socket file is owner-only.
void TestSingleInstance::answersOneRequestPerConnection()
{
    InstanceServer server([this](const InstanceRequest &request) {
        m_received << request;
        return QByteArray("answer-") + QByteArray::number(m_received.size());
    });
    QVERIFY(server.listen(m_name));
    QCOMPARE(
        QFileInfo(m_name).permissions()
            & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup | QFileDevice::WriteGroup),
        QFileDevice::Permissions());

    QCOMPARE(sendWhileServing({Command::OpenLink, kLink}), std::optional<QByteArray>("answer-1"));
    QCOMPARE(sendWhileServing({Command::Status, {}}), std::optional<QByteArray>("answer-2"));
    QCOMPARE(m_received, (QList<InstanceRequest>{{Command::OpenLink, kLink}, {Command::Status, {}}}));
}

// Guards against a malformed or endless line: logged and dropped, never
// answered, and the server keeps serving.
void TestSingleInstance::malformedAndOversizedLinesAreDropped()
{
    InstanceServer server([this](const InstanceRequest &request) {
        m_received << request;
        return QByteArray("ok");
    });
    QVERIFY(server.listen(m_name));
    // The first line is complete but not JSON. The second exceeds the limit by 10 bytes and has no
    // newline, so the server must drop it without waiting for the end of the line.
    for (const QByteArray &bad : {QByteArray("garbage\n"), QByteArray(kInstanceLineLimit + 10, 'x')}) {
        QLocalSocket socket;
        socket.connectToServer(m_name);
        // Succeeds before the server's event loop has run, because the system completes the
        // connection from the listen queue.
        QVERIFY(socket.waitForConnected(2000));
        socket.write(bad);
        // Waiting turns the event loop, which lets the server in this same thread read the line
        // and close the connection.
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(socket.readAll(), QByteArray());
    }
    QVERIFY(m_received.isEmpty());
    // A valid request afterwards shows that the two dropped connections did not stop the server.
    QCOMPARE(sendWhileServing({Command::Show, {}}), std::optional<QByteArray>("ok"));
}

void TestSingleInstance::silentConnectionIsDropped()
{
    InstanceServer server([](const InstanceRequest &) { return QByteArray("ok"); });
    // Short enough for the drop to happen well within the five seconds that QTRY_COMPARE waits by
    // default.
    server.setReadTimeout(std::chrono::milliseconds(50));
    QVERIFY(server.listen(m_name));
    QLocalSocket socket;
    socket.connectToServer(m_name);
    QVERIFY(socket.waitForConnected(2000));
    // Nothing was written, so only the read timeout can end this connection.
    QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
}

// Guards recovery after a crash: the file left behind does not keep the
// next client from listening, and nobody mistakes it for a running client.
void TestSingleInstance::staleSocketIsTakenOver()
{
    QVERIFY(leaveStaleSocket(m_name));
    // The file exists but a connection to it is refused, which must count as no running client.
    QVERIFY(!InstanceClient::isAnswering(m_name, std::chrono::milliseconds(500)));
    InstanceServer server([](const InstanceRequest &) { return QByteArray("ok"); });
    QVERIFY(server.listen(m_name));
    QCOMPARE(sendWhileServing({Command::Show, {}}), std::optional<QByteArray>("ok"));
}

// Guards the race of two starts: the one that finds a live client does not
// take its socket away.
void TestSingleInstance::secondListenerStandsBack()
{
    InstanceServer first([](const InstanceRequest &) { return QByteArray("first"); });
    QVERIFY(first.listen(m_name));
    InstanceServer second([](const InstanceRequest &) { return QByteArray("second"); });
    QVERIFY(!second.listen(m_name));
    // The answer comes from the first server, so the refused listen() left its socket in place.
    QCOMPARE(sendWhileServing({Command::Show, {}}), std::optional<QByteArray>("first"));
}

void TestSingleInstance::deliveryWaitsForABusyClient_data()
{
    QTest::addColumn<int>("busyMs");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("slowCalls");
    using Outcome = InstanceClient::Delivery::Outcome;
    QTest::addRow("answers at once") << 0 << int(Outcome::Answered) << 0;
    QTest::addRow("answers after the first wait") << 600 << int(Outcome::Answered) << 1;
    QTest::addRow("answers too late") << 2500 << int(Outcome::Busy) << 1;
}

// Guards the second start against a running client that is busy: it is
// waited for on the one connection (so a link arrives once), the wait is
// reported once, and a client that stays silent is told apart from none.
void TestSingleInstance::deliveryWaitsForABusyClient()
{
    QFETCH(int, busyMs);
    QFETCH(int, outcome);
    QFETCH(int, slowCalls);
    InstanceServer server([this, busyMs](const InstanceRequest &request) {
        m_received << request;
        // The event loop of a client at work: nothing else is served.
        QThread::msleep(static_cast<unsigned long>(busyMs));
        return QByteArray("ok");
    });
    QVERIFY(server.listen(m_name));
    const QString name = m_name;
    auto slow = std::make_shared<std::atomic<int>>(0);
    QFuture<InstanceClient::Delivery> delivery = QtConcurrent::run([name, slow] {
        return InstanceClient::deliver(name, {Command::OpenLink, kLink}, std::chrono::milliseconds(200),
                                       std::chrono::milliseconds(1500), [slow] { ++*slow; });
    });
    QTRY_VERIFY_WITH_TIMEOUT(delivery.isFinished(), 10000);
    QCOMPARE(int(delivery.result().outcome), outcome);
    QCOMPARE(delivery.result().answer,
             outcome == int(InstanceClient::Delivery::Outcome::Answered) ? QByteArray("ok") : QByteArray());
    QCOMPARE(slow->load(), slowCalls);
    QCOMPARE(m_received, (QList<InstanceRequest>{{Command::OpenLink, kLink}}));

    // Nobody listening is not a busy client.
    const QString nobody = m_name + QStringLiteral("-none");
    QCOMPARE(InstanceClient::deliver(nobody, {Command::Show, {}}, std::chrono::milliseconds(200),
                                     std::chrono::milliseconds(1500))
                 .outcome,
             InstanceClient::Delivery::Outcome::NoClient);
}

QProcessEnvironment TestSingleInstance::clientEnvironment() const
{
    // Includes the XDG_RUNTIME_DIR that init() set, which is how a started client arrives at the
    // same socket path.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Keeps the settings and data of the started clients inside the temporary folder, away from
    // the user's own. The folder is shared by all tests of this run.
    const QString home = m_runtime.path() + QStringLiteral("/home");
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
    // Under the sanitizers a client's exit is checked for address errors, not
    // for leaks: the windowing libraries' leaks are the UI suite's concern,
    // which the sanitizer run leaves out.
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    // Appended at the end, so it overrides an earlier detect_leaks in the same string. Without
    // sanitizer options the variable is left unset.
    if (!asan.isEmpty())
        environment.insert(QStringLiteral("ASAN_OPTIONS"), asan + QStringLiteral(":detect_leaks=0"));
    return environment;
}

Run TestSingleInstance::runClient(const QStringList &arguments, int timeoutMs)
{
    QProcess client;
    client.setProcessEnvironment(clientEnvironment());
    // Keeps log lines on the error channel out of the output, which the tests compare as exact
    // JSON.
    client.setProcessChannelMode(QProcess::SeparateChannels);
    client.start(QStringLiteral(HALVEX_CLIENT_PATH), arguments);
    const QDeadlineTimer deadline(timeoutMs);
    // The event loop turns meanwhile: this process may be the one it talks to.
    while (client.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(10);
    // Still running at the deadline: the client is ended and reaped before its QProcess goes away,
    // and the default Run reports -1.
    if (client.state() != QProcess::NotRunning) {
        client.kill();
        client.waitForFinished();
        return {};
    }
    // After a crash the exit code means nothing, so it is replaced by -1.
    return {client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1, client.readAllStandardOutput()};
}

// Guards the second start: it reaches the running client through the
// socket, hands over its link or command, and exits 0.
void TestSingleInstance::secondStartHandsItsLinkOverAndLeaves()
{
    InstanceServer server([this](const InstanceRequest &request) {
        m_received << request;
        return QByteArray(R"({"running":true,"state":"connected"})");
    });
    QVERIFY(server.listen(m_name));

    QCOMPARE(runClient({kLink}).exitCode, 0);
    QCOMPARE(runClient({}).exitCode, 0);
    QCOMPARE(runClient({QStringLiteral("--connect")}).exitCode, 0);
    const Run status = runClient({QStringLiteral("--status")});
    QCOMPARE(status.exitCode, 0);
    QCOMPARE(status.output.trimmed(), QByteArray(R"({"running":true,"state":"connected"})"));
    QCOMPARE(m_received, (QList<InstanceRequest>{{Command::OpenLink, kLink},
                                                 {Command::Show, {}},
                                                 {Command::Connect, {}},
                                                 {Command::Status, {}}}));
}

void TestSingleInstance::commandsWithoutARunningClientExitOne()
{
    // The harder form of "no client": a socket file is there, but nobody answers on it.
    QVERIFY(leaveStaleSocket(m_name));
    const Run status = runClient({QStringLiteral("--status")});
    QCOMPARE(status.exitCode, 1);
    // Even without a running client, --status prints JSON, so a script can read the output in both
    // cases.
    QCOMPARE(status.output.trimmed(), QByteArray(R"({"running":false})"));
    QCOMPARE(runClient({QStringLiteral("--disconnect")}).exitCode, 1);
}

// Guards the whole path with two real clients: the first serves, the second
// hands over and leaves, and after the first is killed its socket is stale.
void TestSingleInstance::twoRealClients()
{
    QProcess first;
    first.setProcessEnvironment(clientEnvironment());
    // The first client's output goes straight to the test log, so no pipe has to be emptied while
    // it runs.
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(QStringLiteral(HALVEX_CLIENT_PATH), {});
    QVERIFY(first.waitForStarted());
    // Starting a real client can take long, so short probes of 200 ms are repeated for up to 30
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(InstanceClient::isAnswering(m_name, std::chrono::milliseconds(200)), 30000);

    // Answered once the client's window is up and signed out.
    QTRY_VERIFY_WITH_TIMEOUT(runClient({QStringLiteral("--status")}).output.contains("\"signed_in\":false"), 30000);
    // Asked once more, because the macro above keeps only the verdict and not the output.
    const Run status = runClient({QStringLiteral("--status")});
    QCOMPARE(status.exitCode, 0);
    const QJsonObject fields = QJsonDocument::fromJson(status.output).object();
    QCOMPARE(fields.value(QLatin1String("running")).toBool(), true);
    QCOMPARE(fields.value(QLatin1String("state")).toString(), QStringLiteral("disconnected"));

    QCOMPARE(runClient({QStringLiteral("halvex-login://?n=abc")}).exitCode, 0);
    // Receiving the link must not end the client that serves it.
    QCOMPARE(first.state(), QProcess::Running);

    // A killed process cannot remove its socket file, so the next --status meets a stale one and
    // has to exit 1.
    first.kill();
    QVERIFY(first.waitForFinished());
    QCOMPARE(runClient({QStringLiteral("--status")}).exitCode, 1);
}

// Guards against a second full client beside a running one that is busy
// longer than the answer wait (a large preferences file, say): the second
// start waits for the first, hands its link over once and leaves.
void TestSingleInstance::secondStartWaitsForABusyClient()
{
    InstanceServer server([this](const InstanceRequest &request) {
        m_received << request;
        return QByteArray(R"({"running":true})");
    });
    QVERIFY(server.listen(m_name));

    QProcess second;
    second.setProcessEnvironment(clientEnvironment());
    second.setProcessChannelMode(QProcess::SeparateChannels);
    second.start(QStringLiteral(HALVEX_CLIENT_PATH), {kLink});
    QVERIFY(second.waitForStarted());
    // This process is the running client, and it is busy: its event loop
    // does not turn for longer than the second start once gave it in all.
    QThread::sleep(9);
    const QDeadlineTimer deadline(30000);
    while (second.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(10);
    const QByteArray errors = second.readAllStandardError();
    if (second.state() != QProcess::NotRunning) {
        second.kill();
        second.waitForFinished();
        QFAIL(qPrintable(QStringLiteral("the second start kept running: ") + QString::fromUtf8(errors)));
    }
    QVERIFY2(!errors.contains("running without the single-instance socket"), errors.constData());
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(m_received, (QList<InstanceRequest>{{Command::OpenLink, kLink}}));
}

QTEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
