// SPDX-License-Identifier: MIT
// The stand-in core loaded at run time exactly as the client loads it, and
// driven over real sockets: the SOCKS5 listener, the measurement service, the
// state and policy calls, autostart and the diagnostic log.
#include <QtTest>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;

// ---- the library ------------------------------------------------------------

using StringCall = char *(*)();
using TextCall = char *(*)(const char *);
using FlagCall = char *(*)(int32_t);
using TextFlagCall = char *(*)(const char *, int32_t);
using FlagTextCall = char *(*)(int32_t, const char *);
using TestCall = char *(*)(const char *, const char *, const char *);
using TestFullCall = char *(*)(const char *, const char *, const char *, const char *, const char *);
using IntCall = int32_t (*)();
using FreeCall = void (*)(char *);

// Table of the core's entry points, one function pointer per export, filled by bindCore. Several
// tables can exist at once, one for each loaded copy of the library, so helpers take a Core
// argument instead of reaching for a global. A char * that comes back from a call belongs to the
// caller and is released through freeString of the same table.
struct Core {
    TextCall startTunnel = nullptr;
    TextCall startDesktopVpn = nullptr;
    StringCall stopTunnel = nullptr;
    StringCall connectionState = nullptr;
    StringCall stats = nullptr;
    StringCall listenAddr = nullptr;
    FlagCall setKillSwitch = nullptr;
    TextCall setDnsUpstream = nullptr;
    StringCall refreshPolicy = nullptr;
    StringCall policyStatus = nullptr;
    TextFlagCall setCategoryEnabled = nullptr;
    TextCall clearCategoryOverride = nullptr;
    FlagTextCall setUserOverlay = nullptr;
    TestCall testConnection = nullptr;
    TestFullCall testConnectionFull = nullptr;
    TextCall installAutostart = nullptr;
    StringCall uninstallAutostart = nullptr;
    IntCall isAutostartInstalled = nullptr;
    StringCall recoverNetworking = nullptr;
    FreeCall freeString = nullptr;
};

// Takes ownership of a returned string: copies it and hands it back.
QString take(const Core &core, char *text)
{
    // A null answer becomes a visible marker rather than an empty string. Callers read an empty
    // string as success, so a null would otherwise pass for one; the marker is not JSON either, so
    // parseObject turns it into an empty object.
    if (!text)
        return QStringLiteral("<NULL returned>");
    // The copy has to be made before freeString, because the text is gone afterwards. The
    // library's own free function is used since the string was allocated on its side, possibly by
    // another C runtime.
    const QString copy = QString::fromUtf8(text);
    core.freeString(text);
    return copy;
}

// Loads a core library and resolves every export; false (with a warning
// naming the export) when one is missing.
bool bindCore(QLibrary &library, const QString &path, Core &core)
{
    library.setFileName(path);
    if (!library.load())
        return false;
    // A missing export does not end the binding: the remaining names are still tried, so one run
    // lists every missing export, and the function returns false at the end.
    bool complete = true;
    auto resolve = [&](auto &target, const char *name) {
        // The target type is taken from the field itself, so the cast follows the field's
        // declaration. The signature is not checked against the library: a changed export needs
        // the matching alias changed by hand.
        target = reinterpret_cast<std::remove_reference_t<decltype(target)>>(library.resolve(name));
        if (!target) {
            qWarning("missing export %s", name);
            complete = false;
        }
    };
    resolve(core.startTunnel, "HalvexStartTunnel");
    resolve(core.startDesktopVpn, "HalvexStartDesktopVPN");
    resolve(core.stopTunnel, "HalvexStopTunnel");
    resolve(core.connectionState, "HalvexGetConnectionState");
    resolve(core.stats, "HalvexGetStats");
    resolve(core.listenAddr, "HalvexGetListenAddr");
    resolve(core.setKillSwitch, "HalvexSetKillSwitch");
    resolve(core.setDnsUpstream, "HalvexSetDNSUpstream");
    resolve(core.refreshPolicy, "HalvexRefreshPolicy");
    resolve(core.policyStatus, "HalvexGetPolicyStatus");
    resolve(core.setCategoryEnabled, "HalvexSetPolicyCategoryEnabled");
    resolve(core.clearCategoryOverride, "HalvexClearPolicyCategoryOverride");
    resolve(core.setUserOverlay, "HalvexSetUserPolicyOverlay");
    resolve(core.testConnection, "HalvexTestConnection");
    resolve(core.testConnectionFull, "HalvexTestConnectionFull");
    resolve(core.installAutostart, "HalvexInstallAutostart");
    resolve(core.uninstallAutostart, "HalvexUninstallAutostart");
    resolve(core.isAutostartInstalled, "HalvexIsAutostartInstalled");
    resolve(core.recoverNetworking, "HalvexRecoverNetworking");
    resolve(core.freeString, "HalvexFreeString");
    return complete;
}

// Anything that is not a single valid JSON object gives an empty object. Members looked up in it
// are then undefined, which equals neither false nor 0 nor an empty array, so the comparisons that
// follow fail instead of passing by accident.
QJsonObject parseObject(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    return document.object();
}

bool isInteger(const QJsonValue &value)
{
    // Qt's toVariant yields LongLong for a number held as an integer and Double for a fractional
    // one, so 12 passes and 1.5 does not. A string or an absent member already fails isDouble.
    return value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong;
}

// Builds a complete configuration that the core accepts, with the members of extra laid over it. A
// test names just what it changes: passing {"kill_switch", true} replaces the default false and
// leaves the other members alone.
QByteArray configJson(const QString &listen, QJsonObject extra = {})
{
    QJsonObject config{{"server", "edge.example.net:443"},
                       {"transport", "tls"},
                       {"sni", "edge.example.net"},
                       {"fingerprint", "chrome"},
                       {"user_id", "user-1"},
                       {"psk", "psk-1"},
                       {"listen", listen},
                       {"rotation_threshold_kb", 12},
                       {"traffic_profile", "browsing"},
                       {"dns_upstream", "1.1.1.1:53"},
                       {"disable_ipv6", true},
                       {"system_kill_switch", false},
                       {"dns_listen", "127.0.0.1:53"},
                       {"split_tunnel_mode", "exclude"},
                       {"split_tunnel_cidrs", QJsonArray{}},
                       {"split_tunnel_domains", QJsonArray{}},
                       {"kill_switch", false},
                       {"skew_check_url", "http://127.0.0.1:8787/api"}};
    // insert replaces the value of an existing key, so an override never leads to a duplicate
    // member.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        config.insert(it.key(), it.value());
    return QJsonDocument(config).toJson(QJsonDocument::Compact);
}

// Asks the system for an unused loopback port by listening on port 0. The probe closes on return,
// which leaves the port free for the core to bind; other tests use such a number as an address
// where nothing listens.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// ---- SOCKS5 by hand -----------------------------------------------------------

bool readExactly(QTcpSocket &socket, qint64 count, QByteArray &out, int timeoutMs = 5000)
{
    // One clock covers the whole call, so timeoutMs limits the total wait and not each chunk. If
    // half the bytes arrive after 1000 of 5000 ms, the next wait gets the remaining 4000.
    QElapsedTimer timer;
    timer.start();
    while (socket.bytesAvailable() < count) {
        const int left = timeoutMs - int(timer.elapsed());
        if (left <= 0 || !socket.waitForReadyRead(left)) {
            // A wait can fail because the peer closed right after sending its last bytes. Those
            // bytes are still buffered, so the amount is checked once more before giving up.
            if (socket.bytesAvailable() >= count)
                break;
            return false;
        }
    }
    // Takes exactly count bytes; any surplus stays in the socket for the next call. When the call
    // fails nothing is consumed and out keeps its old value.
    out = socket.read(count);
    return true;
}

// SOCKS5 request for an IPv4 target: version 5, command, a reserved zero, address type 1, four
// address octets, then the port. The command is a parameter so that tests can also ask for BIND
// (2) and UDP ASSOCIATE (3).
QByteArray ipv4Request(const QByteArray &octets, quint16 port, char command = 0x01)
{
    QByteArray request{"\x05", 1};
    request.append(command).append('\0').append('\x01').append(octets);
    // The port goes out in network byte order, high byte first: 8080 is 0x1F90 and becomes 0x1F,
    // 0x90.
    request.append(char(port >> 8)).append(char(port & 0xFF));
    return request;
}

QByteArray domainRequest(const QByteArray &name, quint16 port)
{
    // The length is given explicitly because the literal contains a zero byte, at which the
    // constructor without a length would stop.
    QByteArray request("\x05\x01\x00\x03", 4);
    // Address type 3 carries a one-byte length before the name, so names of up to 255 bytes fit;
    // "localhost" is sent as 9 followed by its nine letters. The name travels unresolved and the
    // core has to look it up.
    request.append(char(name.size())).append(name);
    request.append(char(port >> 8)).append(char(port & 0xFF));
    return request;
}

QByteArray ipv6LoopbackRequest(quint16 port)
{
    QByteArray request("\x05\x01\x00\x04", 4);
    // The address ::1 written out in full: fifteen zero bytes and a one.
    request.append(QByteArray(15, '\0')).append('\x01');
    request.append(char(port >> 8)).append(char(port & 0xFF));
    return request;
}

const QByteArray kMeasurementAddress("\xC6\x12\x00\x01", 4); // 198.18.0.1

// Greets with no authentication and sends `request`; returns the reply code
// (-1 when the exchange broke) and leaves the whole reply in *reply.
int socksConnect(QTcpSocket &socket, const QString &listen, const QByteArray &request, QByteArray *reply = nullptr)
{
    const int colon = listen.lastIndexOf(':');
    socket.connectToHost(listen.left(colon), listen.mid(colon + 1).toUShort());
    if (!socket.waitForConnected(5000))
        return -1;
    // Version 5, one method offered, method 0 (no authentication). The core must answer 05 00
    // before the request is sent.
    socket.write("\x05\x01\x00", 3);
    QByteArray method;
    if (!readExactly(socket, 2, method) || method != QByteArray("\x05\x00", 2))
        return -1;
    socket.write(request);
    QByteArray head;
    if (!readExactly(socket, 4, head))
        return -1;
    // The fourth reply byte is the type of the bound address that follows: type 4 means 16 bytes,
    // otherwise 4 are expected. With the two port bytes an IPv4 reply is 4 + 4 + 2 = 10 bytes
    // long.
    const int addressLength = head.at(3) == 0x04 ? 16 : 4;
    QByteArray rest;
    // The reply is read to its end even when the code alone is wanted, since a leftover address or
    // port would be mistaken for the first bytes from the far side.
    if (!readExactly(socket, addressLength + 2, rest))
        return -1;
    if (reply)
        *reply = head + rest;
    // The second byte is the reply code, where 0 means the tunnel is open. The cast keeps codes
    // above 127 from turning negative and clashing with the -1 used for a broken exchange.
    return quint8(head.at(1));
}

// ---- servers on the far side ---------------------------------------------------

// Echoes every byte back, on a thread of its own so that tests may block the
// main thread while they talk through the tunnel.
class EchoServerThread : public QThread {
public:
    explicit EchoServerThread(QHostAddress address = QHostAddress::LocalHost) : m_address(address) { }
    // Ends the event loop and waits for run to return, so the thread no longer touches the members
    // when they are destroyed. A thread that was never started passes through both calls at once.
    ~EchoServerThread() override
    {
        quit();
        wait();
    }

    // Starts the thread; returns the port, or 0 if the address is unusable.
    quint16 startListening()
    {
        start();
        // Blocks until run has tried to listen and stored the result. The semaphore also orders
        // the write of m_port in the thread before the read here. It is released once per run, so
        // a second call on a running thread would wait forever.
        m_ready.acquire();
        return m_port;
    }

protected:
    void run() override
    {
        // The server is created inside run, so it and its sockets belong to this thread and are
        // served by the event loop below. As a member it would belong to the thread that made this
        // object.
        QTcpServer server;
        // Room for many connections that arrive at the same moment, as in the test with fifty
        // parallel clients, so that none is turned away before it can be accepted.
        server.setListenBacklogSize(256);
        server.setMaxPendingConnections(256);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied each time.
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [socket] { socket->write(socket->readAll()); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_port = server.listen(m_address, 0) ? server.serverPort() : 0;
        m_ready.release();
        // Without a port there is nothing to serve, and run returns instead of entering a loop.
        if (m_port != 0)
            exec();
    }

private:
    QHostAddress m_address;
    QSemaphore m_ready;
    quint16 m_port = 0;
};

// Answers every request with one fixed page.
class TinyHttpServer : public QTcpServer {
public:
    // Unlike EchoServerThread this server lives in the thread that creates it. That thread has to
    // keep its event loop turning while a client fetches the page; a blocking wait would leave the
    // request unanswered.
    explicit TinyHttpServer(QByteArray body) : m_body(std::move(body))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_request += socket->readAll();
                    // A request may arrive in pieces, so the answer waits for the blank line that
                    // ends the HTTP headers.
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n"
                                  "Content-Length: "
                                  + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                    // Sends what is still queued and then closes, which matches the "Connection:
                    // close" header of the answer.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QByteArray request() const { return m_request; }

private:
    QByteArray m_body;
    // Raw text received so far, added up over the connections of this server, so its start is the
    // first request line.
    QByteArray m_request;
};

// Makes repeatable test data that differs by index, so a stream that returns with another
// connection's bytes is noticed. No random source is involved: the same index and size give the
// same bytes again.
QByteArray patternFor(int index, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The index is raised by one so that index 0 does not start from state 0. The unsigned
    // arithmetic wraps at 32 bits, which is well defined and intended here.
    quint32 state = 2654435761u * quint32(index + 1);
    for (char &byte : bytes) {
        state = state * 1103515245u + 12345u;
        // Bytes are taken from the middle of the state because the low bits of such a generator
        // repeat after very few steps. For index 0 the first state is 1419308694, and shifted
        // right by 16 its low byte is 0x98.
        byte = char(state >> 16);
    }
    return bytes;
}

} // namespace

// The tests share one loaded core, m_core, whose state lives as long as the process. initTestCase
// binds it once, a test starts it on a fresh port, and cleanup stops it after each test or data
// row. Tests about what survives a restart use nextRun instead, which gives them a core with a
// state of its own. Calls return an empty string for success and an error text otherwise, which is
// why so many checks compare with QString().
class CoreTunnelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void startStopReportsState_data();
    void startStopReportsState();
    void secondStartIsRefused();
    void badConfigurationIsRefused_data();
    void badConfigurationIsRefused();
    void listenPortInUseIsAnError();
    void stopClosesConnectionsAndListener();
    void queriesStaySafeDuringStartStop();

    void killSwitchIsKeptAndReported();
    void dnsUpstreamIsValidated_data();
    void dnsUpstreamIsValidated();

    void policyStatusWhileStopped();
    void policyStatusWhileRunning();
    void categoryOverrideAndClear_data();
    void categoryOverrideAndClear();
    void categoryCallsRefuseBadIds_data();
    void categoryCallsRefuseBadIds();
    void userOverlay_data();
    void userOverlay();
    void categoryOverridesOutliveTheRun();
    void unusableOverrideFilesAreSkipped_data();
    void unusableOverrideFilesAreSkipped();
    void overrideThatCannotBeKeptIsRefused();

    void autostartRoundTrip();

    void connectionTest_data();
    void connectionTest();

    void curlFetchesPageThroughListener_data();
    void curlFetchesPageThroughListener();
    void fiftyParallelConnectionsEcho();
    void ipv6AndDomainTargets_data();
    void ipv6AndDomainTargets();
    void socksProtocolErrors_data();
    void socksProtocolErrors();
    void byteCountersGrow();

    void latencyProbesAreEchoed();
    void downloadStreamsForHeaderSeconds_data();
    void downloadStreamsForHeaderSeconds();
    void uploadIsAcknowledgedWithByteCount();
    void measurementRefusesUnknownPortAndHeader();

    void logFileLocationAndSecrets();

private:
    // Calls the shared core through the proxy or the desktop entry point and returns its error
    // text. The configuration is a QByteArray, so a null pointer cannot be passed this way; tests
    // that need one call m_core directly.
    QString start(const QByteArray &config, bool desktop = false);
    // Also records the chosen address in m_listen, which the socket helpers and tests read
    // afterwards. It has to run before openMeasurement or any socksConnect to m_listen.
    QString startOnFreePort(QJsonObject extra = {});
    QString stop() { return take(m_core, m_core.stopTunnel()); }
    QJsonObject stats() { return parseObject(take(m_core, m_core.stats())); }
    QJsonObject policyStatus() { return parseObject(take(m_core, m_core.policyStatus())); }
    QString listenAddr() { return take(m_core, m_core.listenAddr()); }
    QString state() { return take(m_core, m_core.connectionState()); }
    std::unique_ptr<QTcpSocket> openMeasurement(quint16 port);

    // Another run of the core, as the next start of the client loads it.
    struct CoreRun {
        // QLibrary does not unload when it is destroyed, so a copy stays in memory after its
        // CoreRun is gone. A test therefore has to stop the tunnel itself; dropping the object
        // stops nothing.
        QLibrary library;
        Core core;
    };
    std::unique_ptr<CoreRun> nextRun();
    // Follows from XDG_DATA_HOME, which initTestCase points at the "data" folder below m_home. The
    // two must change together.
    QString overridesPath() const { return m_home.filePath("data/halvex/policy-overrides.json"); }

    QLibrary m_library;
    // Holds the library copies made by nextRun in folders numbered from 1. They are kept apart
    // from m_home, which stands for the user's own folders and is shared by all the runs.
    QTemporaryDir m_runs;
    int m_runCount = 0;
    Core m_core;
    QTemporaryDir m_home;
    // Address given to the latest startOnFreePort. It keeps its value after a stop, which lets a
    // test check that the old port no longer answers.
    QString m_listen;
};

void CoreTunnelTest::initTestCase()
{
    // Keep every file the core writes inside this run, whatever the caller's
    // environment says.
    QVERIFY(m_home.isValid());
    // The environment is set before the library is loaded, so no code in the core can have seen
    // the caller's folders by then.
    qputenv("XDG_CONFIG_HOME", QDir::toNativeSeparators(m_home.filePath("config")).toUtf8());
    qputenv("XDG_DATA_HOME", QDir::toNativeSeparators(m_home.filePath("data")).toUtf8());
    qputenv("LOCALAPPDATA", "");

    // If the load itself failed, errorString tells why. For a missing export the name is in the
    // warning that bindCore printed.
    QVERIFY2(bindCore(m_library, QStringLiteral(HALVEX_STANDIN_CORE_PATH), m_core),
             qPrintable(m_library.errorString()));
}

void CoreTunnelTest::cleanup()
{
    // The library is process-wide state: every test leaves it stopped.
    QCOMPARE(stop(), QString());
    // Takes back an overlay or a disabled policy set by userOverlay, which would otherwise shift
    // the rule counts and the active flag in later tests.
    take(m_core, m_core.setUserOverlay(0, "[]"));
}

QString CoreTunnelTest::start(const QByteArray &config, bool desktop)
{
    return take(m_core, desktop ? m_core.startDesktopVpn(config.constData()) : m_core.startTunnel(config.constData()));
}

QString CoreTunnelTest::startOnFreePort(QJsonObject extra)
{
    m_listen = QStringLiteral("127.0.0.1:%1").arg(freePort());
    return start(configJson(m_listen, extra));
}

// ---- lifecycle -----------------------------------------------------------------

void CoreTunnelTest::startStopReportsState_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::addRow("proxy mode") << false;
    QTest::addRow("desktop VPN mode") << true;
}

// Guards against a start that does not change the reported state, a stats
// object with missing, extra or mistyped members, and a stop that leaves the
// listener behind.
void CoreTunnelTest::startStopReportsState()
{
    QFETCH(bool, desktop);
    // Besides checking the idle answers, this shows that the test before it really left the shared
    // core stopped.
    QCOMPARE(state(), QStringLiteral("disconnected"));
    QCOMPARE(listenAddr(), QString());
    QCOMPARE(stats().value("connected"), QJsonValue(false));

    m_listen = QStringLiteral("127.0.0.1:%1").arg(freePort());
    // The kill switch is turned on in the configuration, against the default of configJson, so the
    // value found in the stats below must have come from this start.
    QCOMPARE(start(configJson(m_listen, {{"kill_switch", true}}), desktop), QString());
    QCOMPARE(state(), QStringLiteral("connected"));
    QCOMPARE(listenAddr(), m_listen);

    const QJsonObject running = stats();
    QStringList keys = running.keys();
    keys.sort();
    // The full list of keys is compared, so an added member fails here just like a missing one.
    // Whoever extends the stats object has to extend this list as well.
    QCOMPARE(keys, QStringList({"active_streams", "bytes_down", "bytes_up", "conn_state", "connected",
                                "connection_count", "kill_switch", "uptime_seconds"}));
    // Each counter is checked for being a whole number before its value is used, since a missing
    // or fractional member would still convert to some integer.
    for (const char *member : {"bytes_up", "bytes_down", "active_streams", "connection_count", "uptime_seconds"})
        QVERIFY2(isInteger(running.value(member)), member);
    QCOMPARE(running.value("connected"), QJsonValue(true));
    QCOMPARE(running.value("conn_state"), QJsonValue("connected"));
    QCOMPARE(running.value("kill_switch"), QJsonValue(true));
    QVERIFY(running.value("uptime_seconds").toInteger() >= 0);

    QCOMPARE(stop(), QString());
    QCOMPARE(state(), QStringLiteral("disconnected"));
    QCOMPARE(listenAddr(), QString());
    const QJsonObject stopped = stats();
    QCOMPARE(stopped.value("connected"), QJsonValue(false));
    QCOMPARE(stopped.value("conn_state"), QJsonValue("disconnected"));
    QCOMPARE(stop(), QString()); // stopping twice is harmless
}

// Guards against a second start replacing (or leaking) the running tunnel.
void CoreTunnelTest::secondStartIsRefused()
{
    QCOMPARE(startOnFreePort(), QString());
    const QString other = QStringLiteral("127.0.0.1:%1").arg(freePort());
    // Both entry points must refuse while a tunnel is up. The new address is free, so a port
    // conflict cannot be the reason for the error.
    QVERIFY(!start(configJson(other)).isEmpty());
    QVERIFY(!start(configJson(other), true).isEmpty());
    // The first tunnel must be untouched: its own address is still the one reported, not the one
    // from the refused calls.
    QCOMPARE(listenAddr(), m_listen);
    QCOMPARE(state(), QStringLiteral("connected"));
}

void CoreTunnelTest::badConfigurationIsRefused_data()
{
    QTest::addColumn<std::optional<QByteArray>>("config");
    // One free port serves the rows, since none of them is meant to end up listening on it.
    const auto listen = QStringLiteral("127.0.0.1:%1").arg(freePort());
    // Starts from an accepted configuration and spoils one member, so that a refusal can be traced
    // to that member alone.
    auto with = [&](QJsonObject extra) { return std::optional<QByteArray>(configJson(listen, extra)); };
    QTest::addRow("null pointer") << std::optional<QByteArray>();
    QTest::addRow("empty text") << std::optional<QByteArray>("");
    QTest::addRow("not JSON") << std::optional<QByteArray>("{server: nope");
    // A complete, valid configuration with one extra brace: a reader that stops after the first
    // object would wrongly accept it.
    QTest::addRow("trailing garbage") << std::optional<QByteArray>(configJson(listen) + "}");
    QTest::addRow("array") << std::optional<QByteArray>("[]");
    // Five thousand opening brackets, enough to trouble a recursive parser that has no depth
    // limit. The core must return an error and not crash.
    QTest::addRow("deep nesting") << std::optional<QByteArray>(QByteArray(5000, '['));
    QTest::addRow("server missing") << std::optional<QByteArray>(
        QJsonDocument(QJsonObject{{"listen", listen}}).toJson());
    QTest::addRow("server is a number") << with({{"server", 443}});
    QTest::addRow("server without port") << with({{"server", "edge.example.net"}});
    QTest::addRow("listen without port") << with({{"listen", "127.0.0.1"}});
    QTest::addRow("listen not local") << with({{"listen", "edge.example.net:1080"}});
    // The proxy has no credentials: it must not be reachable from the network.
    QTest::addRow("listen on every IPv4 address") << with({{"listen", QStringLiteral("0.0.0.0:%1").arg(freePort())}});
    QTest::addRow("listen on every IPv6 address") << with({{"listen", QStringLiteral("[::]:%1").arg(freePort())}});
    QTest::addRow("listen on a network address")
        << with({{"listen", QStringLiteral("192.168.1.10:%1").arg(freePort())}});
    // One more than 65535, the highest port. Cut down to 16 bits it would become 0, which a
    // listener takes as "choose any port".
    QTest::addRow("listen port too big") << with({{"listen", "127.0.0.1:65536"}});
    QTest::addRow("dns upstream without port") << with({{"dns_upstream", "9.9.9.9"}});
    QTest::addRow("kill switch as text") << with({{"kill_switch", "yes"}});
    QTest::addRow("fractional threshold") << with({{"rotation_threshold_kb", 1.5}});
    QTest::addRow("cidr list of numbers") << with({{"split_tunnel_cidrs", QJsonArray{1, 2}}});
}

// Guards against a crash or a half-started tunnel on input the client or a
// corrupted store could send.
void CoreTunnelTest::badConfigurationIsRefused()
{
    QFETCH(std::optional<QByteArray>, config);
    // Calls the export directly so that the row without a value reaches the core as a null
    // pointer.
    const QString error = take(m_core, m_core.startTunnel(config ? config->constData() : nullptr));
    QVERIFY2(!error.isEmpty(), "a bad configuration was accepted");
    QCOMPARE(state(), QStringLiteral("disconnected"));
    QCOMPARE(listenAddr(), QString());
    // The desktop entry point gets the same input, as its checks could differ from those of the
    // proxy. The state was confirmed as disconnected just before, so the error cannot mean that a
    // tunnel is already running.
    const QString desktopError = take(m_core, m_core.startDesktopVpn(config ? config->constData() : nullptr));
    QVERIFY(!desktopError.isEmpty());
}

// Guards against a start that reports success while nothing listens.
void CoreTunnelTest::listenPortInUseIsAnError()
{
    // Holds the port until the test returns, so the core's attempt to bind it has to fail.
    QTcpServer occupant;
    QVERIFY(occupant.listen(QHostAddress::LocalHost, 0));
    const QString error = start(configJson(QStringLiteral("127.0.0.1:%1").arg(occupant.serverPort())));
    QVERIFY2(error.contains("in use"), qPrintable(error));
    QCOMPARE(state(), QStringLiteral("disconnected"));
    QCOMPARE(listenAddr(), QString());
}

// Guards against connections or the listener surviving a stop.
void CoreTunnelTest::stopClosesConnectionsAndListener()
{
    EchoServerThread echo;
    const quint16 echoPort = echo.startListening();
    QVERIFY(echoPort != 0);
    QCOMPARE(startOnFreePort(), QString());

    QTcpSocket relayed;
    // This connection has passed through the handshake and has a live far end, while the one below
    // has said nothing yet. A stop must close both kinds.
    QCOMPARE(socksConnect(relayed, m_listen, ipv4Request(QByteArray("\x7f\0\0\x01", 4), echoPort)), 0);
    QTcpSocket idle; // still in its greeting
    idle.connectToHost(QHostAddress::LocalHost, m_listen.section(':', 1).toUShort());
    QVERIFY(idle.waitForConnected(2000));

    QCOMPARE(stop(), QString());
    // waitForDisconnected returns false on a socket that is already closed, so the state is
    // checked first and the wait is used only if the close has not been seen yet.
    QVERIFY(relayed.state() == QAbstractSocket::UnconnectedState || relayed.waitForDisconnected(3000));
    QVERIFY(idle.state() == QAbstractSocket::UnconnectedState || idle.waitForDisconnected(3000));

    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, m_listen.section(':', 1).toUShort());
    // Nothing may accept on the old port any more; a listener left open would still complete this
    // connection.
    QVERIFY(!late.waitForConnected(2000));
}

// Guards against a query racing a start or stop on another thread (the client
// reads stats on its interface thread while workers start and stop).
void CoreTunnelTest::queriesStaySafeDuringStartStop()
{
    // These are declared before the reader that captures them by reference, so they are destroyed
    // after it.
    std::atomic<bool> done{false};
    std::atomic<int> badAnswers{0};
    std::atomic<int> answers{0};
    std::unique_ptr<QThread> reader(QThread::create([&] {
        while (!done.load()) {
            const QJsonObject sample = parseObject(take(m_core, m_core.stats()));
            const QString current = take(m_core, m_core.connectionState());
            // The contents of these two answers are not judged. They are called so that their
            // reads overlap with the start and stop on the other thread.
            take(m_core, m_core.listenAddr());
            take(m_core, m_core.policyStatus());
            // An unreadable stats answer parses to an empty object and counts as bad, as does a
            // state text other than the two known ones. The counter is checked on the main thread
            // after the reader has ended.
            if (sample.isEmpty() || (current != "connected" && current != "disconnected"))
                ++badAnswers;
            ++answers;
        }
    }));
    reader->start();
    // The reader is querying before the first start, even on a busy machine.
    QTRY_VERIFY(answers.load() > 0);
    // Twenty rounds give the reader many chances to land in the middle of a change, and each start
    // uses a new port.
    for (int cycle = 0; cycle < 20; ++cycle) {
        QCOMPARE(startOnFreePort(), QString());
        QCOMPARE(stop(), QString());
    }
    done = true;
    QVERIFY(reader->wait(5000));
    QCOMPARE(badAnswers.load(), 0);
}

// ---- settings ----------------------------------------------------------------------

// Guards against the kill switch call being accepted but not kept.
void CoreTunnelTest::killSwitchIsKeptAndReported()
{
    QCOMPARE(startOnFreePort(), QString());
    // The configuration starts with the switch off, so the change to true below can be credited to
    // the call.
    QCOMPARE(stats().value("kill_switch"), QJsonValue(false));
    QCOMPARE(take(m_core, m_core.setKillSwitch(1)), QString());
    QCOMPARE(stats().value("kill_switch"), QJsonValue(true));
    QCOMPARE(take(m_core, m_core.setKillSwitch(0)), QString());
    QCOMPARE(stats().value("kill_switch"), QJsonValue(false));
}

void CoreTunnelTest::dnsUpstreamIsValidated_data()
{
    QTest::addColumn<std::optional<QByteArray>>("upstream");
    QTest::addColumn<bool>("accepted");
    QTest::addRow("IPv4 and port") << std::optional<QByteArray>("9.9.9.9:53") << true;
    QTest::addRow("bracketed IPv6") << std::optional<QByteArray>("[2620:fe::fe]:53") << true;
    QTest::addRow("host name") << std::optional<QByteArray>("dns.example.net:853") << true;
    QTest::addRow("no port") << std::optional<QByteArray>("9.9.9.9") << false;
    QTest::addRow("port zero") << std::optional<QByteArray>("9.9.9.9:0") << false;
    QTest::addRow("port too big") << std::optional<QByteArray>("9.9.9.9:70000") << false;
    QTest::addRow("port not a number") << std::optional<QByteArray>("9.9.9.9:dns") << false;
    // Without brackets the last colon could belong to the address or introduce a port, so this
    // form has to be refused.
    QTest::addRow("IPv6 without brackets") << std::optional<QByteArray>("2620:fe::fe:53") << false;
    QTest::addRow("empty") << std::optional<QByteArray>("") << false;
    QTest::addRow("null pointer") << std::optional<QByteArray>() << false;
}

// Guards against an unusable DNS address being accepted silently; accepted
// ones are recorded in the diagnostic log.
void CoreTunnelTest::dnsUpstreamIsValidated()
{
    QFETCH(std::optional<QByteArray>, upstream);
    QFETCH(bool, accepted);
    QCOMPARE(startOnFreePort(), QString());
    // A missing value is passed on as a null pointer, which must give an error text.
    const QString result = take(m_core, m_core.setDnsUpstream(upstream ? upstream->constData() : nullptr));
    // An empty answer means accepted, so emptiness and the expected flag have to agree in both
    // directions.
    QCOMPARE(result.isEmpty(), accepted);
    if (accepted) {
        // The log is read while the tunnel is still running, so the entry has to be in the file by
        // the time the call returns.
        QFile log(m_home.filePath("data/halvex/halvex.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("dns upstream " + *upstream));
    }
}

// ---- policy ------------------------------------------------------------------------

// Guards against a stopped core pretending to have a policy in force.
void CoreTunnelTest::policyStatusWhileStopped()
{
    const QJsonObject status = policyStatus();
    QCOMPARE(status.value("active"), QJsonValue(false));
    QCOMPARE(status.value("reason"), QJsonValue("not_started"));
    QVERIFY(isInteger(status.value("bundle_rev")));
    QVERIFY(isInteger(status.value("active_rule_count")));
    // The member must be present as an empty array. If it were absent the value would be undefined
    // and the comparison would fail.
    QCOMPARE(status.value("categories"), QJsonValue(QJsonArray{}));
    // Refreshing and switching a category both act on a loaded policy, so without a started tunnel
    // they must report an error.
    QVERIFY(!take(m_core, m_core.refreshPolicy()).isEmpty());
    QVERIFY(!take(m_core, m_core.setCategoryEnabled("ads", 0)).isEmpty());
}

// Guards against a status the client's parser would reject (wrong kinds,
// fractional counts) and a rule count that disagrees with the categories.
void CoreTunnelTest::policyStatusWhileRunning()
{
    QCOMPARE(startOnFreePort(), QString());
    QCOMPARE(take(m_core, m_core.refreshPolicy()), QString());
    const QJsonObject status = policyStatus();
    QCOMPARE(status.value("active"), QJsonValue(true));
    QCOMPARE(status.value("reason"), QJsonValue(""));
    QVERIFY(isInteger(status.value("bundle_rev")));
    QVERIFY(status.value("bundle_rev").toInteger() > 0);
    QVERIFY(isInteger(status.value("active_rule_count")));
    const QJsonArray categories = status.value("categories").toArray();
    QVERIFY(categories.size() >= 3);
    // Adds up the rules of the categories that the server enables. This equals the reported total
    // only while no user override or disabled policy is in force, which is why the loop also
    // insists that user_override is absent.
    qint64 inForce = 0;
    QSet<QString> codes;
    for (const QJsonValue &value : categories) {
        const QJsonObject category = value.toObject();
        QVERIFY(category.value("code").isString());
        codes.insert(category.value("code").toString());
        QVERIFY(!category.value("name").toString().isEmpty());
        QVERIFY(category.value("description").isString());
        QVERIFY(QStringList({"tunnel", "bypass", "block"}).contains(category.value("default_action").toString()));
        QVERIFY(category.value("server_enabled").isBool());
        // Without an override the member is left out altogether, not set to null or false.
        // overridesIn depends on this to tell "no override" from "switched off".
        QVERIFY(!category.contains("user_override"));
        QVERIFY(category.value("action_override").isString());
        QVERIFY(isInteger(category.value("rule_count")));
        if (category.value("server_enabled").toBool())
            inForce += category.value("rule_count").toInteger();
    }
    // The set drops duplicates, so equal sizes prove that no code appears twice.
    QCOMPARE(codes.size(), categories.size());
    QCOMPARE(status.value("active_rule_count").toInteger(), inForce);
}

void CoreTunnelTest::categoryOverrideAndClear_data()
{
    QTest::addColumn<bool>("serverEnabled");
    QTest::addRow("switch off a category the server enables") << true;
    QTest::addRow("switch on a category the server leaves off") << false;
}

// Guards against an override that is not reported, not counted, or not
// removed by clearing it.
void CoreTunnelTest::categoryOverrideAndClear()
{
    QFETCH(bool, serverEnabled);
    QCOMPARE(startOnFreePort(), QString());
    const QJsonObject before = policyStatus();
    QJsonObject target;
    // Picks a category by its server default and not by name, so the test does not depend on a
    // certain code. If several match, the last one is used.
    for (const QJsonValue &value : before.value("categories").toArray()) {
        if (value.toObject().value("server_enabled").toBool() == serverEnabled)
            target = value.toObject();
    }
    QVERIFY(!target.isEmpty());
    const QByteArray code = target.value("code").toString().toUtf8();
    const qint64 rules = target.value("rule_count").toInteger();
    const qint64 countBefore = before.value("active_rule_count").toInteger();

    auto categoryIn = [&](const QJsonObject &status) {
        for (const QJsonValue &value : status.value("categories").toArray()) {
            if (value.toObject().value("code").toString() == QString::fromUtf8(code))
                return value.toObject();
        }
        return QJsonObject();
    };

    // The override is the opposite of the server's setting. Repeating that setting would leave the
    // rule count unchanged and prove nothing.
    QCOMPARE(take(m_core, m_core.setCategoryEnabled(code.constData(), serverEnabled ? 0 : 1)), QString());
    const QJsonObject overridden = policyStatus();
    QCOMPARE(categoryIn(overridden).value("user_override"), QJsonValue(!serverEnabled));
    // The total must move by exactly this category's rules. With 150 rules in force, switching on
    // a category of 33 gives 183, and clearing the override later gives 150 again.
    QCOMPARE(overridden.value("active_rule_count").toInteger(), countBefore + (serverEnabled ? -rules : rules));

    QCOMPARE(take(m_core, m_core.clearCategoryOverride(code.constData())), QString());
    const QJsonObject cleared = policyStatus();
    QVERIFY(!categoryIn(cleared).contains("user_override"));
    QCOMPARE(cleared.value("active_rule_count").toInteger(), countBefore);
}

void CoreTunnelTest::categoryCallsRefuseBadIds_data()
{
    QTest::addColumn<std::optional<QByteArray>>("code");
    QTest::addRow("unknown id") << std::optional<QByteArray>("no-such-category");
    QTest::addRow("empty id") << std::optional<QByteArray>("");
    QTest::addRow("null pointer") << std::optional<QByteArray>();
}

// Guards against overrides stored for categories that do not exist.
void CoreTunnelTest::categoryCallsRefuseBadIds()
{
    QFETCH(std::optional<QByteArray>, code);
    QCOMPARE(startOnFreePort(), QString());
    const char *id = code ? code->constData() : nullptr;
    // The tunnel is running at this point, so the error has to come from the id and not from the
    // stopped state.
    QVERIFY(!take(m_core, m_core.setCategoryEnabled(id, 1)).isEmpty());
    QVERIFY(!take(m_core, m_core.clearCategoryOverride(id)).isEmpty());
}

void CoreTunnelTest::userOverlay_data()
{
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<std::optional<QByteArray>>("overlay");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("usableRules");
    // Raw string literals keep the JSON quotes readable. The two pieces are joined by the compiler
    // into one array with two rules.
    const QByteArray twoRules = R"([{"type":"domain_suffix","value":"bank.example","action":"bypass"},)"
                                R"({"type":"domain_suffix","value":"ads.example","action":"block"}])";
    QTest::addRow("two rules") << false << std::optional<QByteArray>(twoRules) << true << 2;
    // One bad entry does not spoil the overlay: of three entries the blank value and the number 42
    // are dropped, and "a.example" remains as the single usable rule, although it names neither
    // type nor action.
    QTest::addRow("blank value and non-object dropped")
        << false << std::optional<QByteArray>(R"([{"value":"  "},42,{"value":"a.example"}])") << true << 1;
    QTest::addRow("policy disabled by the account") << true << std::optional<QByteArray>("[]") << true << 0;
    QTest::addRow("object instead of array") << false << std::optional<QByteArray>("{}") << false << 0;
    QTest::addRow("not JSON") << false << std::optional<QByteArray>("[{") << false << 0;
    QTest::addRow("empty text") << false << std::optional<QByteArray>("") << false << 0;
    QTest::addRow("null pointer") << false << std::optional<QByteArray>() << false << 0;
}

// Guards against a malformed overlay being taken, and against the account's
// disabled flag not reaching the status.
void CoreTunnelTest::userOverlay()
{
    QFETCH(bool, disabled);
    QFETCH(std::optional<QByteArray>, overlay);
    QFETCH(bool, accepted);
    QFETCH(int, usableRules);
    QCOMPARE(startOnFreePort(), QString());
    const QString result =
        take(m_core, m_core.setUserOverlay(disabled ? 1 : 0, overlay ? overlay->constData() : nullptr));
    QCOMPARE(result.isEmpty(), accepted);
    // A refused overlay has nothing further to report, so the checks below are for accepted ones.
    if (!accepted)
        return;
    const QJsonObject status = policyStatus();
    QCOMPARE(status.value("active"), QJsonValue(!disabled));
    // A reason is given exactly when the policy is not active. The next check makes sure it is not
    // the one used for a core that was never started.
    QCOMPARE(status.value("reason").toString().isEmpty(), !disabled);
    QVERIFY(status.value("reason").toString() != "not_started");
    // Counts the rules kept from the overlay, separately from active_rule_count, which covers the
    // policy as a whole.
    QCOMPARE(status.value("overlay_rule_count").toInteger(), qint64(usableRules));
    if (disabled)
        QCOMPARE(status.value("active_rule_count").toInteger(), 0);
}

// A copy of the library at a path of its own is loaded as a separate
// instance that shares none of this process's core state.
std::unique_ptr<CoreTunnelTest::CoreRun> CoreTunnelTest::nextRun()
{
    const QString source = QStringLiteral(HALVEX_STANDIN_CORE_PATH);
    // Each copy gets a new folder. Loading the same path again would return the instance already
    // in memory, along with its state.
    const QString folder = m_runs.filePath(QString::number(++m_runCount));
    if (!QDir().mkpath(folder) || !QFile::copy(source, folder + '/' + QFileInfo(source).fileName()))
        return nullptr;
    auto run = std::make_unique<CoreRun>();
    // The copies still share the environment set in initTestCase, so they read and write the same
    // state file and log. That is what makes them stand for successive runs of one installation.
    if (!bindCore(run->library, folder + '/' + QFileInfo(source).fileName(), run->core))
        return nullptr;
    return run;
}

namespace {

// Like startOnFreePort, but for a given core, and without touching m_listen, which belongs to the
// shared one.
QString startOn(const Core &core)
{
    const QByteArray config = configJson(QStringLiteral("127.0.0.1:%1").arg(freePort()));
    return take(core, core.startTunnel(config.constData()));
}

// Each category's user override as the status reports it (absent: none).
QJsonObject overridesIn(const Core &core)
{
    QJsonObject overrides;
    const QJsonObject status = parseObject(take(core, core.policyStatus()));
    for (const QJsonValue &value : status.value("categories").toArray()) {
        const QJsonObject category = value.toObject();
        if (category.contains("user_override"))
            overrides.insert(category.value("code").toString(), category.value("user_override"));
    }
    return overrides;
}

} // namespace

// Guards against the user's switches being lost with the process: a later
// run restores them at its first start, and a cleared override stays
// cleared.
void CoreTunnelTest::categoryOverridesOutliveTheRun()
{
    // The shared core may have saved overrides in earlier tests, so the test begins without a
    // state file.
    QFile::remove(overridesPath());
    {
        const auto first = nextRun();
        QVERIFY(first);
        QCOMPARE(startOn(first->core), QString());
        QCOMPARE(take(first->core, first->core.setCategoryEnabled("gaming", 1)), QString());
        QCOMPARE(take(first->core, first->core.setCategoryEnabled("ads", 0)), QString());
        // The first run is stopped before the second one loads, as it would be when the client
        // exits and is started again.
        QCOMPARE(take(first->core, first->core.stopTunnel()), QString());
    }

    const auto second = nextRun();
    QVERIFY(second);
    QCOMPARE(startOn(second->core), QString());
    // The whole object is compared, so an override that nobody set fails here as well.
    QCOMPARE(overridesIn(second->core), QJsonObject({{"ads", false}, {"gaming", true}}));
    // Beside the log, owner-only like it (on Unix by its mode; Windows keeps
    // it to the user through the ACL of the user's own folder).
    const QFileInfo file(overridesPath());
    QVERIFY(file.exists());
#if defined(Q_OS_UNIX)
    // Masks out the owner's bits and requires the rest to be empty. Mode 0600 passes, while 0640
    // would leave the group's read bit.
    QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
#endif
    // 86 streaming + 64 social + 33 gaming; ads switched off.
    QCOMPARE(parseObject(take(second->core, second->core.policyStatus())).value("active_rule_count").toInteger(),
             86 + 64 + 33);
    // Cleared in the second run and checked in the third, so the removal itself has to reach the
    // disk.
    QCOMPARE(take(second->core, second->core.clearCategoryOverride("gaming")), QString());
    QCOMPARE(take(second->core, second->core.stopTunnel()), QString());

    const auto third = nextRun();
    QVERIFY(third);
    QCOMPARE(startOn(third->core), QString());
    QCOMPARE(overridesIn(third->core), QJsonObject({{"ads", false}}));
    QCOMPARE(take(third->core, third->core.stopTunnel()), QString());
}

void CoreTunnelTest::unusableOverrideFilesAreSkipped_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QJsonObject>("restored");
    QTest::addColumn<bool>("logged");
    // Cut off in the middle of a value, as a write that was interrupted might leave it.
    QTest::addRow("not JSON") << QByteArray(R"({"category_overrides":{"gaming":tr)") << QJsonObject() << true;
    QTest::addRow("no overrides object") << QByteArray(R"({"version":1,"category_overrides":["gaming"]})")
                                         << QJsonObject() << true;
    // The file as a whole is usable, so its entries are judged one by one: gaming is restored, the
    // unknown category and the text value are dropped, and no "not restored" line is expected.
    QTest::addRow("unknown category and a non-switch")
        << QByteArray(R"({"version":1,"category_overrides":{"gaming":true,"no-such":true,"ads":"off"}})")
        << QJsonObject({{"gaming", true}}) << false;
    // Trailing spaces are valid JSON, so its size is the only thing wrong with this file. Were it
    // parsed, gaming would be restored.
    QTest::addRow("far too large") << QByteArray(R"({"category_overrides":{"gaming":true}})" + QByteArray(70000, ' '))
                                   << QJsonObject() << true;
}

// Guards against a damaged state file stopping the start or bringing in
// overrides of categories that do not exist.
void CoreTunnelTest::unusableOverrideFilesAreSkipped()
{
    QFETCH(QByteArray, content);
    QFETCH(QJsonObject, restored);
    QFETCH(bool, logged);
    // The folder may not exist yet if this test runs alone, and opening the file for writing does
    // not create it.
    QDir().mkpath(QFileInfo(overridesPath()).path());
    QFile file(overridesPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    QFile log(m_home.filePath("data/halvex/halvex.log"));
    // Remembers how long the log is before the run; a log that does not exist yet has size 0.
    // Lines from earlier rows contain the same text and must not be counted.
    const qint64 logBefore = log.size();

    const auto run = nextRun();
    QVERIFY(run);
    QCOMPARE(startOn(run->core), QString());
    // The start has succeeded even with a damaged file, and just the entries that could be
    // understood are in force.
    QCOMPARE(overridesIn(run->core), restored);
    QCOMPARE(take(run->core, run->core.stopTunnel()), QString());
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Skips to what this run has added.
    log.seek(logBefore);
    // The core names the file as the system does, with native separators.
    QCOMPARE(log.readAll().contains("policy overrides not restored from "
                                    + QDir::toNativeSeparators(overridesPath()).toUtf8()),
             logged);
}

// Guards against a switch that is in force now but gone after a restart:
// a change that cannot be saved is refused and nothing changes.
void CoreTunnelTest::overrideThatCannotBeKeptIsRefused()
{
    // A regular file with this name would stop mkpath from creating the folder.
    QFile::remove(overridesPath());
    QVERIFY(QDir().mkpath(overridesPath())); // a folder where the file goes: no write can replace it
    const auto run = nextRun();
    QVERIFY(run);
    QCOMPARE(startOn(run->core), QString());
    const QString refused = take(run->core, run->core.setCategoryEnabled("gaming", 1));
    QVERIFY2(refused.contains("could not be kept"), qPrintable(refused));
    // The refused switch must not be in force either, or the status would promise something the
    // next run does not know about.
    QCOMPARE(overridesIn(run->core), QJsonObject());

    // With the folder gone, the same call in the same run succeeds, which shows that the refusal
    // was caused by the failed save and left no lasting damage. It also clears the way for later
    // tests that use this path.
    QVERIFY(QDir(overridesPath()).removeRecursively());
    QCOMPARE(take(run->core, run->core.setCategoryEnabled("gaming", 1)), QString());
    QCOMPARE(overridesIn(run->core), QJsonObject({{"gaming", true}}));
    QCOMPARE(take(run->core, run->core.stopTunnel()), QString());
}

// ---- autostart ---------------------------------------------------------------------

// Guards against a registration that is reported but not written (or not
// removed), and an entry that would start some other program.
void CoreTunnelTest::autostartRoundTrip()
{
#if defined(Q_OS_WIN)
    // Windows starts what the user's Run key names at sign-in.
    const QSettings run(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
                        QSettings::NativeFormat);
    // The Run key is the real one of the current user and is not redirected by the temporary
    // folders, so the test removes an entry at the start and again at the end. Removing one that
    // is not there counts as success.
    QCOMPARE(take(m_core, m_core.uninstallAutostart()), QString());
    QCOMPARE(m_core.isAutostartInstalled(), 0);
    QCOMPARE(take(m_core, m_core.installAutostart("")), QString());
    QVERIFY(m_core.isAutostartInstalled() != 0);
    const QString command = run.value(QStringLiteral("Halvex")).toString();
    const QString executable = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    // The path must be in quotes, since an unquoted one with a space could be split at that space.
    // Case is ignored because Windows paths do not depend on it.
    QVERIFY2(command.compare(QLatin1Char('"') + executable + QLatin1Char('"'), Qt::CaseInsensitive) == 0,
             qPrintable(command));
    QCOMPARE(take(m_core, m_core.uninstallAutostart()), QString());
    QCOMPARE(m_core.isAutostartInstalled(), 0);
    QVERIFY(!run.contains(QStringLiteral("Halvex")));
    QCOMPARE(take(m_core, m_core.uninstallAutostart()), QString());
#else
    // Lies under XDG_CONFIG_HOME as set in initTestCase, so the user's real autostart folder is
    // not touched.
    const QString entry = m_home.filePath("config/autostart/halvex.desktop");
    // Removing an entry that does not exist is a success. It also gives a known starting point
    // before the installed flag is checked.
    QCOMPARE(take(m_core, m_core.uninstallAutostart()), QString());
    QCOMPARE(m_core.isAutostartInstalled(), 0);

    QCOMPARE(take(m_core, m_core.installAutostart("")), QString());
    QVERIFY(m_core.isAutostartInstalled() != 0);
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    file.close();
    QVERIFY(text.startsWith("[Desktop Entry]\n"));
    // The line breaks around the text make sure that it is a complete line and not part of another
    // one.
    QVERIFY(text.contains("\nType=Application\n"));
    // The canonical path has symbolic links resolved, so the entry keeps naming the real program
    // however the test was started.
    const QByteArray executable = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath().toUtf8();
    QVERIFY2(text.contains("\nExec=\"" + executable + "\"\n"), text.constData());

    QCOMPARE(take(m_core, m_core.uninstallAutostart()), QString());
    QCOMPARE(m_core.isAutostartInstalled(), 0);
    QVERIFY(!QFile::exists(entry));
    QCOMPARE(take(m_core, m_core.uninstallAutostart()), QString());
#endif
}

// ---- connection test ---------------------------------------------------------------

void CoreTunnelTest::connectionTest_data()
{
    QTest::addColumn<QString>("server"); // "{open}" and "{closed}" are filled in
    QTest::addColumn<bool>("full");
    QTest::addColumn<bool>("reachable");
    // Both exports get the same cases, so the short and the full form cannot drift apart in what
    // they accept or report.
    for (bool full : {false, true}) {
        const char *variant = full ? "full" : "plain";
        // The ports are not known when the rows are built, so these placeholders are replaced in
        // the test itself.
        QTest::addRow("%s: listening server", variant) << "{open}" << full << true;
        QTest::addRow("%s: closed port", variant) << "{closed}" << full << false;
        QTest::addRow("%s: no port", variant) << "127.0.0.1" << full << false;
        QTest::addRow("%s: port out of range", variant) << "127.0.0.1:99999" << full << false;
        QTest::addRow("%s: unresolvable host", variant) << "no-such-host.invalid:443" << full << false;
        QTest::addRow("%s: empty", variant) << "" << full << false;
        QTest::addRow("%s: null pointer", variant) << "{null}" << full << false;
    }
}

// Guards against a latency figure without a real connection, and an error
// result without a text.
void CoreTunnelTest::connectionTest()
{
    QFETCH(QString, server);
    QFETCH(bool, full);
    QFETCH(bool, reachable);
    QTcpServer listening;
    // No connection is ever accepted here. The system completes the TCP handshake for a listening
    // socket by itself, which is enough for the core to measure a connection even though the main
    // thread is blocked in the call.
    QVERIFY(listening.listen(QHostAddress::LocalHost, 0));
    server.replace("{open}", QStringLiteral("127.0.0.1:%1").arg(listening.serverPort()));
    // Picked while the listening server holds its own port, so the two cannot be the same.
    server.replace("{closed}", QStringLiteral("127.0.0.1:%1").arg(freePort()));
    // Kept in a variable because the pointer below refers to its contents until the call has
    // returned.
    const QByteArray text = server.toUtf8();
    const char *argument = server == "{null}" ? nullptr : text.constData();

    QElapsedTimer timer;
    timer.start();
    const QString answer = full ? take(m_core, m_core.testConnectionFull(argument, "sni", "chrome", "obfs", "k"))
                                : take(m_core, m_core.testConnection(argument, "sni", "chrome"));
    // The call blocks its caller, so even a failing lookup has to give up within this limit.
    QVERIFY(timer.elapsed() < 6000);
    const QJsonObject result = parseObject(answer);
    QVERIFY2(isInteger(result.value("latency_ms")), qPrintable(answer));
    if (reachable) {
        QVERIFY(result.value("latency_ms").toInteger() >= 0);
        QVERIFY(!result.contains("error"));
    } else {
        // A failure is marked by -1 together with an error text. A latency of 0 is a real result
        // for a very fast connection, so it cannot serve as the mark.
        QCOMPARE(result.value("latency_ms").toInteger(), -1);
        QVERIFY(!result.value("error").toString().isEmpty());
    }
}

// ---- the SOCKS5 listener -----------------------------------------------------------

void CoreTunnelTest::curlFetchesPageThroughListener_data()
{
    QTest::addColumn<QString>("host");
    QTest::addRow("IPv4 literal") << "127.0.0.1";
    QTest::addRow("host name resolved by the tunnel") << "localhost";
}

// Guards against a listener that speaks SOCKS5 only to our own client, and
// against one stuck client (greeting never finished) blocking everyone else.
void CoreTunnelTest::curlFetchesPageThroughListener()
{
    QFETCH(QString, host);
    // The random number ties the page to this run, so a body from some other server on the machine
    // would not match.
    const QByteArray body = "hello through the tunnel " + QByteArray::number(QRandomGenerator::global()->generate());
    TinyHttpServer http(body);
    QVERIFY(http.listen(QHostAddress::LocalHost, 0));
    QCOMPARE(startOnFreePort(), QString());

    QTcpSocket stuck;
    stuck.connectToHost(QHostAddress::LocalHost, m_listen.section(':', 1).toUShort());
    QVERIFY(stuck.waitForConnected(2000));
    // Only the version byte of the greeting is sent, so the core keeps waiting for the rest while
    // curl is served.
    stuck.write("\x05", 1);
    QVERIFY(stuck.waitForBytesWritten(2000));

#if defined(Q_OS_WIN)
    // Windows has shipped curl.exe since Windows 10 1803; an older one (or
    // Wine) has none to run.
    if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty())
        QSKIP("this Windows has no curl.exe");
#endif
    QProcess curl;
    // With --socks5-hostname curl hands the host name to the proxy instead of resolving it. The
    // time limit of 10 seconds lies below the 15 seconds waited for the process, so curl reports
    // its own error first.
    curl.start("curl", {"--silent", "--show-error", "--max-time", "10", "--socks5-hostname", m_listen,
                        QStringLiteral("http://%1:%2/").arg(host).arg(http.serverPort())});
    QVERIFY2(curl.waitForStarted(5000), "curl is missing (scripts/setup.sh installs it)");
    // Waits by turning the event loop, because the page is served by TinyHttpServer on this same
    // thread. QProcess::waitForFinished would block it and curl would run into its time limit.
    QTRY_COMPARE_WITH_TIMEOUT(curl.state(), QProcess::NotRunning, 15000);
    QVERIFY2(curl.exitCode() == 0, curl.readAllStandardError().constData());
    QCOMPARE(curl.readAllStandardOutput(), body);
    QVERIFY(http.request().startsWith("GET / HTTP/1.1\r\n"));
    // The unfinished client must neither hold up others nor be thrown out because of them.
    QCOMPARE(stuck.state(), QAbstractSocket::ConnectedState);
}

// Guards against a listener that serialises connections or mixes up their
// streams: fifty clients hold their tunnels open at once, then all send.
void CoreTunnelTest::fiftyParallelConnectionsEcho()
{
    constexpr int kClients = 50;
    constexpr int kPayload = 64 * 1024;
    EchoServerThread echo;
    const quint16 echoPort = echo.startListening();
    QVERIFY(echoPort != 0);
    QCOMPARE(startOnFreePort(), QString());

    std::atomic<int> established{0};
    std::atomic<int> finished{0};
    std::atomic<int> correct{0};
    QSemaphore go;
    std::vector<std::unique_ptr<QThread>> clients;
    for (int index = 0; index < kClients; ++index) {
        // The index is captured by value because the loop goes on changing it. The rest is shared
        // by reference and outlives the threads, which are waited for below.
        clients.emplace_back(QThread::create([&, index] {
            // Created inside the thread, as a socket has to be used in the thread it belongs to.
            QTcpSocket socket;
            const bool open = socksConnect(socket, m_listen, ipv4Request(QByteArray("\x7f\0\0\x01", 4), echoPort)) == 0;
            // Failed connections are counted too. Otherwise one failure would leave the main
            // thread waiting until its timeout, while the real verdict comes from the count of
            // correct echoes.
            ++established;
            // Parks the client with its tunnel open until all fifty are there.
            go.acquire();
            const QByteArray payload = patternFor(index, kPayload);
            QByteArray echoed;
            if (open) {
                socket.write(payload);
                readExactly(socket, kPayload, echoed, 10000);
            }
            if (echoed == payload)
                ++correct;
            ++finished;
        }));
        clients.back()->start();
    }
    QTRY_COMPARE_WITH_TIMEOUT(established.load(), kClients, 15000);
    // All clients are parked now, so a listener that served them one after another could not reach
    // this number.
    QVERIFY(stats().value("active_streams").toInteger() >= kClients);
    // One permit per client, so all of them start sending at about the same time.
    go.release(kClients);
    QTRY_COMPARE_WITH_TIMEOUT(finished.load(), kClients, 20000);
    for (auto &client : clients)
        QVERIFY(client->wait(5000));
    QCOMPARE(correct.load(), kClients);
}

void CoreTunnelTest::ipv6AndDomainTargets_data()
{
    QTest::addColumn<bool>("ipv6");
    QTest::addRow("IPv6 address") << true;
    QTest::addRow("domain name") << false;
}

// Guards against address types other than IPv4 being parsed wrongly.
void CoreTunnelTest::ipv6AndDomainTargets()
{
    QFETCH(bool, ipv6);
    EchoServerThread echo(ipv6 ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost);
    const quint16 echoPort = echo.startListening();
    // Port 0 means that the address could not be bound, as on a system without IPv6, and the row
    // is skipped instead of failed.
    if (echoPort == 0)
        QSKIP("no IPv6 loopback on this machine");
    QCOMPARE(startOnFreePort(), QString());

    QTcpSocket socket;
    QByteArray reply;
    const QByteArray request = ipv6 ? ipv6LoopbackRequest(echoPort) : domainRequest("localhost", echoPort);
    QCOMPARE(socksConnect(socket, m_listen, request, &reply), 0);
    socket.write("ping over the tunnel");
    QByteArray echoed;
    // The text is 20 bytes long, and exactly that many are awaited.
    QVERIFY(readExactly(socket, 20, echoed));
    QCOMPARE(echoed, QByteArray("ping over the tunnel"));
}

void CoreTunnelTest::socksProtocolErrors_data()
{
    QTest::addColumn<QByteArray>("greeting");
    QTest::addColumn<QByteArray>("request"); // "{closed}" asks for a closed port
    QTest::addColumn<QByteArray>("expectedReply");
    const QByteArray noAuth("\x05\x01\x00", 3);
    const QByteArray loopback("\x7f\0\0\x01", 4);
    // Offers only method 2, user name and password. The answer 05 FF says that no offered method
    // is acceptable, and no request follows.
    QTest::addRow("only user/password offered")
        << QByteArray("\x05\x01\x02", 3) << QByteArray() << QByteArray("\x05\xFF", 2);
    // The expected bytes span two answers: 05 00 accepts the greeting, and 05 07 begins the reply
    // "command not supported". The address part of that reply is not compared.
    QTest::addRow("BIND") << noAuth << ipv4Request(loopback, 80, 0x02) << QByteArray("\x05\x00\x05\x07", 4);
    QTest::addRow("UDP ASSOCIATE") << noAuth << ipv4Request(loopback, 80, 0x03) << QByteArray("\x05\x00\x05\x07", 4);
    // Address type 9 does not exist, so the length of what follows cannot be known. The core must
    // answer with code 8 and not wait for more bytes.
    QTest::addRow("unknown address type")
        << noAuth << QByteArray("\x05\x01\x00\x09\x01\x02", 6) << QByteArray("\x05\x00\x05\x08", 4);
    QTest::addRow("refused destination") << noAuth << QByteArray("{closed}") << QByteArray("\x05\x00\x05\x05", 4);
    QTest::addRow("unresolvable name") << noAuth << domainRequest("no-such-host.invalid", 80)
                                       << QByteArray("\x05\x00\x05\x04", 4);
    // The first byte is version 4, which this listener does not speak. An empty expectation
    // matches whatever was received, so this row is about the connection being closed.
    QTest::addRow("SOCKS4 greeting") << QByteArray("\x04\x01\x00\x50\x7f\0\0\x01\0", 9) << QByteArray() << QByteArray();
}

// Guards against unsupported requests being half-served or left hanging
// instead of refused with the proper reply and closed.
void CoreTunnelTest::socksProtocolErrors()
{
    QFETCH(QByteArray, greeting);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, expectedReply);
    // The port is chosen now and not when the rows are built, which keeps the time short in which
    // something else could take it.
    if (request == "{closed}")
        request = ipv4Request(QByteArray("\x7f\0\0\x01", 4), freePort());
    QCOMPARE(startOnFreePort(), QString());

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_listen.section(':', 1).toUShort());
    QVERIFY(socket.waitForConnected(2000));
    // Greeting and request go out together without waiting for the method answer, so the core has
    // to keep the bytes that follow the greeting.
    socket.write(greeting + request);
    QByteArray received;
    QElapsedTimer timer;
    timer.start();
    // Collects until the core closes the connection. The short waits let the loop notice the close
    // and its own limit of 8 seconds.
    while (socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < 8000) {
        socket.waitForReadyRead(200);
        received += socket.readAll();
    }
    // Bytes that came in together with the close are still in the buffer after the loop has ended.
    received += socket.readAll();
    QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState); // the core closed it
    QCOMPARE(received.left(expectedReply.size()), expectedReply);
}

// Guards against counters that stay at zero or count only one direction.
void CoreTunnelTest::byteCountersGrow()
{
    constexpr int kPayload = 200 * 1000;
    EchoServerThread echo;
    const quint16 echoPort = echo.startListening();
    QCOMPARE(startOnFreePort(), QString());
    const QJsonObject before = stats();
    // The shared core may already have carried traffic in earlier tests, so zero here shows that a
    // start resets the counters.
    QCOMPARE(before.value("bytes_up").toInteger(), 0);
    QCOMPARE(before.value("bytes_down").toInteger(), 0);
    QCOMPARE(before.value("connection_count").toInteger(), 0);

    {
        QTcpSocket socket;
        QCOMPARE(socksConnect(socket, m_listen, ipv4Request(QByteArray("\x7f\0\0\x01", 4), echoPort)), 0);
        socket.write(patternFor(7, kPayload));
        QByteArray echoed;
        QVERIFY(readExactly(socket, kPayload, echoed));
        // The echo is complete but the socket is still open, so exactly one stream is active. It
        // closes at the end of this block, and the count has to fall to 0 afterwards.
        QCOMPARE(stats().value("active_streams").toInteger(), 1);
    }
    // The loop thread counts right after each send, so the echo may reach us
    // a moment before the count does.
    QTRY_VERIFY_WITH_TIMEOUT(stats().value("bytes_up").toInteger() >= kPayload, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(stats().value("bytes_down").toInteger() >= kPayload, 3000);
    QCOMPARE(stats().value("connection_count").toInteger(), 1);
    // The core learns of the closed socket a little later, so this value is polled.
    QTRY_COMPARE_WITH_TIMEOUT(stats().value("active_streams").toInteger(), 0, 3000);
}

// ---- the measurement service -------------------------------------------------------

std::unique_ptr<QTcpSocket> CoreTunnelTest::openMeasurement(quint16 port)
{
    auto socket = std::make_unique<QTcpSocket>();
    QByteArray reply;
    const int code = socksConnect(*socket, m_listen, ipv4Request(kMeasurementAddress, port), &reply);
    // The ten bytes are the length of an IPv4 reply. Bytes 3 to 7 hold the address type and the
    // bound address, which must be 01 followed by the measurement address itself. The port in the
    // last two bytes is not checked.
    if (code != 0 || reply.size() != 10 || reply.mid(3, 5) != QByteArray("\x01", 1) + kMeasurementAddress)
        return nullptr;
    return socket;
}

// Guards against probes being answered late, merged or with other bytes.
void CoreTunnelTest::latencyProbesAreEchoed()
{
    QCOMPARE(startOnFreePort(), QString());
    auto socket = openMeasurement(3);
    QVERIFY(socket);
    socket->write(QByteArray("\x01\x03\x00\x00", 4));
    for (int round = 0; round < 5; ++round) {
        QByteArray probe(8, '\0');
        // The time in microseconds plus the round makes the probes differ, so an old answer is not
        // taken for the current one. The eight bytes are little-endian, while the acknowledgement
        // of an upload is big-endian.
        qToLittleEndian<qint64>(QDateTime::currentMSecsSinceEpoch() * 1000 + round, probe.data());
        socket->write(probe);
        QByteArray answer;
        // Each answer is awaited before the next probe leaves, so a core that gathers several
        // probes into one answer would time out here.
        QVERIFY(readExactly(*socket, 8, answer, 2000));
        QCOMPARE(answer, probe);
    }
}

void CoreTunnelTest::downloadStreamsForHeaderSeconds_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("expectedSeconds");
    QTest::addRow("one second") << 1 << 1;
    QTest::addRow("zero counts as one") << 0 << 1;
    QTest::addRow("two seconds") << 2 << 2;
}

// Guards against a download that never ends, ends early, or sends nothing.
void CoreTunnelTest::downloadStreamsForHeaderSeconds()
{
    QFETCH(int, n);
    QFETCH(int, expectedSeconds);
    QCOMPARE(startOnFreePort(), QString());
    auto socket = openMeasurement(1);
    QVERIFY(socket);
    QElapsedTimer timer;
    timer.start();
    QByteArray header(4, '\0');
    header[0] = 1;
    // The second header byte is the wanted duration in seconds.
    header[1] = char(n);
    socket->write(header);
    qint64 received = 0;
    // Reads until the core ends the stream by closing. The limit of 10 seconds catches a download
    // that never ends.
    while (socket->state() == QAbstractSocket::ConnectedState && timer.elapsed() < 10000) {
        socket->waitForReadyRead(500);
        received += socket->readAll().size();
    }
    received += socket->readAll().size();
    QCOMPARE(socket->state(), QAbstractSocket::UnconnectedState);
    QVERIFY2(received > 1024 * 1024, qPrintable(QString::number(received)));
    // The lower bound allows 100 ms for timer inaccuracy, the upper one 2 seconds for setup and a
    // busy machine. For two seconds that means from 1900 up to, but not including, 4000 ms; for n
    // = 0 it is 900 to 3000.
    QVERIFY(timer.elapsed() >= expectedSeconds * 1000 - 100);
    QVERIFY(timer.elapsed() < expectedSeconds * 1000 + 2000);
}

// Guards against an acknowledgement in the wrong byte order or with a count
// other than what arrived.
void CoreTunnelTest::uploadIsAcknowledgedWithByteCount()
{
    constexpr qint64 kBlock = 64 * 1024;
    constexpr int kBlocks = 48;
    QCOMPARE(startOnFreePort(), QString());
    auto socket = openMeasurement(2);
    QVERIFY(socket);
    socket->write(QByteArray("\x01\x02\x00\x00", 4));
    const QByteArray block = patternFor(2, int(kBlock));
    for (int i = 0; i < kBlocks; ++i) {
        socket->write(block);
        // waitForBytesWritten also returns false when nothing is left to send, so an empty queue
        // counts as success.
        QVERIFY(socket->waitForBytesWritten(2000) || socket->bytesToWrite() == 0);
    }
    while (socket->bytesToWrite() > 0)
        QVERIFY(socket->waitForBytesWritten(2000));
    QByteArray ack;
    // The socket stays open in both directions while the answer is awaited, so the core has to
    // acknowledge without seeing an end of stream.
    QVERIFY(readExactly(*socket, 8, ack, 5000));
    // 48 blocks of 65536 bytes are 3145728, or 0x300000, so the answer reads 00 00 00 00 00 30 00
    // 00. The four header bytes are not part of the count.
    QCOMPARE(qFromBigEndian<quint64>(ack.constData()), quint64(kBlock * kBlocks));
}

// Guards against the service answering what it does not offer.
void CoreTunnelTest::measurementRefusesUnknownPortAndHeader()
{
    QCOMPARE(startOnFreePort(), QString());
    QTcpSocket other;
    // Port 4 at the measurement address has no service, and the request must fail with code 5,
    // connection refused, without being passed on to a real network address.
    QCOMPARE(socksConnect(other, m_listen, ipv4Request(kMeasurementAddress, 4)), 0x05);

    auto socket = openMeasurement(1);
    QVERIFY(socket);
    socket->write(QByteArray("\x02\x08\x00\x00", 4)); // not a mode header
    QVERIFY(socket->waitForDisconnected(3000));
    // The connection must end without a single byte of download data having been sent.
    QCOMPARE(socket->readAll().size(), 0);
}

// ---- diagnostic log ----------------------------------------------------------------

// Guards against secrets in the log, a log readable by other users, and a
// log written somewhere the client does not look.
void CoreTunnelTest::logFileLocationAndSecrets()
{
    // Random values that appear nowhere else, so a hit in the log can only come from the starts
    // made here.
    const QByteArray psk = "psk-" + QByteArray::number(QRandomGenerator::global()->generate());
    const QByteArray userId = "user-" + QByteArray::number(QRandomGenerator::global()->generate());
    QCOMPARE(startOnFreePort({{"psk", QString::fromUtf8(psk)}, {"user_id", QString::fromUtf8(userId)}}), QString());
    QCOMPARE(stop(), QString());
    // The second start fails because of the kill switch value, but it carries the secret key as
    // well. An error path that logs the rejected configuration would be caught by the search
    // below.
    QVERIFY(!start(configJson("127.0.0.1:1", {{"psk", QString::fromUtf8(psk)}, {"kill_switch", "x"}})).isEmpty());

    QFile log(m_home.filePath("data/halvex/halvex.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    QVERIFY(text.contains("start (proxy)"));
    QVERIFY(text.contains("stop:"));
    QVERIFY(!text.contains(psk));
    QVERIFY(!text.contains(userId));
#if defined(Q_OS_UNIX) // Windows: the ACL of the user's own folder
    // Same mask as for the overrides file: no read or write access for the group or for others.
    QCOMPARE(log.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
#endif

    // With LOCALAPPDATA set the log moves under it, as the client expects.
    QTemporaryDir localAppData;
    qputenv("LOCALAPPDATA", QDir::toNativeSeparators(localAppData.path()).toUtf8());
    // A start that fails is enough, since it is logged too and leaves no tunnel to stop.
    const QString result = start("[]");
    // Put back before the first check, because a failing check leaves the function at once and
    // later tests would then look for the log in the wrong place.
    qputenv("LOCALAPPDATA", "");
    QVERIFY(!result.isEmpty());
    QFile moved(localAppData.filePath("halvex/halvex.log"));
    QVERIFY(moved.open(QIODevice::ReadOnly));
    QVERIFY(moved.readAll().contains("start (proxy) failed"));
}

// Provides a QCoreApplication without needing a display. Its event loop drives the waiting macros
// and the page server, and its applicationFilePath is what the autostart test compares with.
QTEST_GUILESS_MAIN(CoreTunnelTest)
#include "tst_core_tunnel.moc"
