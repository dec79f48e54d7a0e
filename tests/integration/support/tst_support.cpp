// SPDX-License-Identifier: MIT
// Support: the field rules and records, the subject and payload, the core
// log tail, the service's requests and errors, and the unread-count holder,
// against the account server emulator.
#include "services/account/ApiException.h"
#include "services/account/HttpClientException.h"
#include "services/account/MeResponse.h"
#include "services/account/ResponseTypeException.h"
#include "services/core/HalvexBridge.h"
#include "services/core/HalvexFFI.h"
#include "services/host/UserAgent.h"
#include "services/support/SupportContext.h"
#include "services/support/SupportFields.h"
#include "services/support/SupportHttpError.h"
#include "services/support/SupportNotLoggedIn.h"
#include "services/support/SupportProvider.h"
#include "services/support/SupportService.h"
#include "services/support/SupportSubmitResult.h"
#include "services/support/SupportTicketSummary.h"
#include "services/system/AppLifecycle.h"
#include "services/tunnel/TunnelConfig.h"
#include "support/AccountRig.h"
#include "support/DevServer.h"
#include "support/FakeCore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The emulator's per-path helpers (forced status, delay, last request, request count) are keyed by
// these strings, so they must match the paths the service requests, or the forced answers and
// counts would miss its traffic.
const QString TicketsPath = QStringLiteral("/api/v1/support/tickets");
const QString UnreadPath = QStringLiteral("/api/v1/support/unread-count");

// Lines are numbered from 1 and joined without a final newline, so a caller that wants a
// terminated last line adds the newline itself.
QString numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines.join(QLatin1Char('\n'));
}

// Opening with WriteOnly truncates, so earlier content is replaced. The destructor closes the file
// on return, which lets the caller read it back at once. A short write counts as failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

SupportContext sampleContext(bool anonymous, bool withConfig)
{
    TunnelConfig config;
    config.server = QStringLiteral("203.0.113.7:443");
    config.sni = QStringLiteral("cdn.example.org");
    config.transport = QStringLiteral("tls");
    MeResponse me;
    me.accountId = QStringLiteral("acc_1");
    me.email = QStringLiteral("user@example.com");
    me.plan = QStringLiteral("pro");
    return SupportContext::collect(QStringLiteral("halvex-windows/0.1.14"), QStringLiteral("connected"),
                                   withConfig ? std::optional(config) : std::nullopt, me, anonymous);
}

// The first value is the polling interval. At one hour no timer tick falls inside a test, so every
// counted unread request comes from an attach, an explicit refresh or a return to the foreground.
SupportTiming quietTiming()
{
    return {std::chrono::hours(1), std::chrono::seconds(15)};
}

} // namespace

// Runs the support code at three levels: pure parsing and formatting rules, the service over HTTP
// against the emulator, and the holder that keeps the unread count. Service tests sign up a fresh
// account through a rig, build a service on that account, then compare the result with what the
// emulator stored or received. The emulator, core bridge, lifecycle object and log folder are
// shared by all tests, so init() puts the changeable parts back before each run. Asynchronous
// calls go through AwaitTask::run, which returns their value or lets their exception reach the
// test.
class TestSupport : public QObject {
    Q_OBJECT

private:
    DevServer m_server;
    // Must stay declared before m_bridge, which is constructed from it; members are initialised in
    // declaration order.
    HalvexFFI m_ffi{QStringLiteral("halvex_fakecore"), FakeCore::folder()};
    HalvexBridge m_bridge{m_ffi};
    FakeCore m_core;
    AppLifecycle m_lifecycle;
    QTemporaryDir m_logs;
    // Not reset between tests, so each address stays unique for the whole run.
    int m_accounts = 0;

    QString newEmail() { return QStringLiteral("support%1@example.com").arg(++m_accounts); }
    QString logPath() const { return m_logs.filePath(QStringLiteral("halvex.log")); }

    // The rig comes back as an owning pointer. Tests declare it before the service or holder built
    // on its account, so reverse destruction order removes those first and the account last.
    std::unique_ptr<AccountRig> signedInRig(QString *email = nullptr)
    {
        auto r = std::make_unique<AccountRig>(m_server.apiBaseUrl(), m_bridge);
        const QString address = newEmail();
        r->signUp(address);
        if (email)
            *email = address;
        return r;
    }

    // Reads the emulator's own store through its control route, bypassing the client code, so the
    // checks don't depend on the parsing under test.
    QJsonArray serverTickets()
    {
        return m_server.call("GET", QStringLiteral("/__control/support/tickets")).value("tickets").toArray();
    }

    // Returns the first ticket filed by that account, which is enough because every rig signs up
    // with a new address. With no match the object is empty and the field comparisons in the
    // caller fail.
    QJsonObject serverTicketOf(const QString &email)
    {
        for (const QJsonValue &ticket : serverTickets()) {
            if (ticket.toObject().value("account_email").toString() == email)
                return ticket.toObject();
        }
        return {};
    }

    // Plays the support operator. In the emulator such a reply turns the ticket "pending" and
    // raises the author's unread count by one, which the thread and holder tests rely on.
    void operatorReply(const QString &ticketId, const QString &body)
    {
        m_server.call("POST", QStringLiteral("/__control/support/tickets/%1/reply").arg(ticketId), {{"body", body}});
    }

private slots:
    // Runs once before all tests. The user agent is set before any request is made, since a later
    // test checks the header's prefix. A failure here makes Qt Test skip the remaining functions.
    void initTestCase()
    {
        UserAgent::init(QStringLiteral("0.1.14+test"), QStringLiteral("windows"));
        QVERIFY(m_logs.isValid());
        if (!m_server.start())
            QFAIL(qPrintable(m_server.error()));
    }

    // Qt Test calls this before every test function and every data row. It clears tickets and
    // forced answers, brings the app back to the active state that the foreground test changes,
    // and removes the log so that no row sees another's file.
    void init()
    {
        m_server.reset();
        m_lifecycle.setState(Qt::ApplicationActive);
        QFile::remove(logPath());
    }

    // ---- Field rules and records ----

    void asInt_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("expected");
        QTest::addRow("integer") << QJsonValue(42) << qint64(42);
        // Text holding a whole number is accepted here, although a submission answer with the
        // number as text yields none; see submitOutcomes_data().
        QTest::addRow("text \"42\"") << QJsonValue("42") << qint64(42);
        QTest::addRow("4.9 truncated") << QJsonValue(4.9) << qint64(4);
        // Rounding down would give -5; truncation drops the fraction and gives -4.
        QTest::addRow("-4.9 toward zero") << QJsonValue(-4.9) << qint64(-4);
        QTest::addRow("true") << QJsonValue(true) << qint64(0);
        QTest::addRow("text not a number") << QJsonValue("forty") << qint64(0);
        // Text must be an integer as a whole: "4.5" gives 0, while the JSON number 4.9 gives 4.
        QTest::addRow("text with a fraction") << QJsonValue("4.5") << qint64(0);
        QTest::addRow("null") << QJsonValue() << qint64(0);
        QTest::addRow("object") << QJsonValue(QJsonObject{}) << qint64(0);
    }

    void asInt()
    {
        QFETCH(QJsonValue, value);
        QFETCH(qint64, expected);
        QCOMPARE(SupportFields::asInt(value), expected);
        // Passing the same value through a record checks that its number field follows the same
        // rule, including 0 for unusable kinds.
        QCOMPARE(SupportTicketSummary::fromJson(QJsonObject{{"number", value}}).number, expected);
    }

    // Numbers up to the edge of the 64-bit range are read exactly; one past
    // it is a malformed record (converting it would be undefined), and a
    // submission answer with one has no number.
    void asIntAtTheEdgeOfTheRange_data()
    {
        QTest::addColumn<double>("number");
        QTest::addColumn<bool>("fits");
        // Doubles just below 2^63 are 1024 apart, so this is 9223372036854775808 - 1024, the last
        // one that fits a qint64.
        QTest::addRow("largest double below 2^63") << 9223372036854774784.0 << true;
        // Exactly -2^63 is a valid qint64, so the lower bound is inclusive while the upper bound,
        // 2^63, is exclusive.
        QTest::addRow("most negative") << -9223372036854775808.0 << true;
        QTest::addRow("2^63") << 9223372036854775808.0 << false;
        QTest::addRow("1e19") << 1e19 << false;
        QTest::addRow("-1e19") << -1e19 << false;
        QTest::addRow("1e300") << 1e300 << false;
    }

    void asIntAtTheEdgeOfTheRange()
    {
        QFETCH(double, number);
        QFETCH(bool, fits);
        // Seventeen significant digits are enough for any double to survive the trip through text,
        // so the parser sees exactly the boundary value and not a rounded neighbour.
        const QByteArray answer = "{\"number\":" + QByteArray::number(number, 'g', 17) + "}";
        if (fits) {
            // The casts to qint64 stay inside this branch, because the test itself must not
            // convert a number that is out of range.
            QCOMPARE(SupportFields::asInt(QJsonValue(number)), static_cast<qint64>(number));
            QCOMPARE(SupportSubmitResult::numberFromAnswer(answer), std::optional<qint64>(static_cast<qint64>(number)));
            return;
        }
        QVERIFY_THROWS_EXCEPTION(ResponseTypeException, SupportFields::asInt(QJsonValue(number)));
        QVERIFY_THROWS_EXCEPTION(ResponseTypeException,
                                 SupportTicketSummary::fromJson(QJsonObject{{"number", number}}));
        QCOMPARE(SupportSubmitResult::numberFromAnswer(answer), std::nullopt);
    }

    // An unusable date means "no date" and not an error, in contrast to the text fields in
    // records(), which throw on a wrong kind.
    void asDate_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("present");
        QTest::addRow("ISO-8601 with zone") << QJsonValue("2025-03-01T12:30:00Z") << true;
        QTest::addRow("with milliseconds") << QJsonValue("2025-03-01T12:30:00.250+02:00") << true;
        QTest::addRow("empty") << QJsonValue("") << false;
        QTest::addRow("not a date") << QJsonValue("yesterday") << false;
        // Numbers are not taken as epoch seconds; a date has to arrive as text.
        QTest::addRow("number") << QJsonValue(1700000000) << false;
        QTest::addRow("null") << QJsonValue() << false;
    }

    void asDate()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, present);
        QCOMPARE(SupportFields::asDate(value).has_value(), present);
        QCOMPARE(SupportTicketSummary::fromJson(QJsonObject{{"updated_at", value}}).updatedAt.has_value(), present);
    }

    void records()
    {
        // An empty object is still a complete record: missing fields take defaults, and a missing
        // status counts as "open".
        const SupportTicketSummary defaults = SupportTicketSummary::fromJson(QJsonObject{});
        QCOMPARE(defaults.id, QString());
        QCOMPARE(defaults.number, qint64(0));
        QCOMPARE(defaults.status, QStringLiteral("open"));
        QVERIFY(!defaults.updatedAt);
        // Text fields are strict: a present value of another kind throws, unlike number and date
        // fields, which fall back to 0 or to no date.
        QVERIFY_THROWS_EXCEPTION(ResponseTypeException, SupportTicketSummary::fromJson(QJsonObject{{"channel", 1}}));
        QVERIFY_THROWS_EXCEPTION(ResponseTypeException, SupportTicketSummary::fromJson(QJsonObject{{"subject", true}}));

        // An unrecognised author type is kept without an error but is neither user nor system. A
        // missing type is a different case and becomes "operator".
        const SupportTicketMessage unknownAuthor = SupportTicketMessage::fromJson(QJsonObject{{"author_type", "bot"}});
        QVERIFY(!unknownAuthor.isUser());
        QVERIFY(!unknownAuthor.isSystem());
        QCOMPARE(SupportTicketMessage::fromJson(QJsonObject{}).authorType, QStringLiteral("operator"));
        QVERIFY(SupportTicketMessage::fromJson(QJsonObject{{"author_type", "user"}}).isUser());
        QVERIFY(SupportTicketMessage::fromJson(QJsonObject{{"author_type", "system"}}).isSystem());
        QVERIFY_THROWS_EXCEPTION(ResponseTypeException, SupportTicketMessage::fromJson(QJsonObject{{"id", 3}}));

        // A null ticket is read like an empty one, and a missing message list gives an empty list,
        // so a thread can be built from a sparse answer.
        const SupportTicketThread empty = SupportTicketThread::fromJson(QJsonObject{{"ticket", QJsonValue()}});
        QCOMPARE(empty.ticket.status, QStringLiteral("open"));
        QVERIFY(empty.messages.isEmpty());
        QVERIFY(!empty.isClosed());
        const SupportTicketThread closed = SupportTicketThread::fromJson(
            QJsonObject{{"ticket", QJsonObject{{"status", "closed"}}},
                        {"messages", QJsonArray{QJsonObject{{"body", "a"}}, QJsonObject{{"body", "b"}}}}});
        QVERIFY(closed.isClosed());
        // Messages keep the order of the JSON array; the thread tests depend on this when they
        // look at the first and last message.
        QCOMPARE(closed.messages.size(), 2);
        QCOMPARE(closed.messages.at(1).body, QStringLiteral("b"));
    }

    void subjects_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("subject");
        // Mixes leading blanks, blank lines and a tab, then grows to at least 300 characters, so
        // the text is still longer than 80 after every run of whitespace shrinks to one space.
        QString longBody = QStringLiteral("  first line\n\n\n   second\tline  ");
        while (longBody.size() < 300)
            longBody += QStringLiteral("word \n\n");
        // Builds the expected text independently. The start is 23 characters and each "word " adds
        // 5, so twelve rounds reach 83. Cutting at 80 leaves eleven whole words and "wo": the
        // limit may split a word.
        QString folded = QStringLiteral("first line second line ");
        while (folded.size() < 80)
            folded += QStringLiteral("word ");
        // The limit of 80 applies to the body part alone. With the 13 characters of "[Connection]
        // " the whole subject is 93 long.
        QTest::addRow("300 characters with blank lines")
            << int(SupportType::Connection) << longBody << QStringLiteral("[Connection] ") + folded.left(80);
        QTest::addRow("empty body, other")
            << int(SupportType::Other) << QString() << QStringLiteral("[Other] support request");
        // A body of nothing but whitespace is treated like an empty one and gets the fixed text.
        QTest::addRow("only blanks, billing")
            << int(SupportType::Billing) << QStringLiteral(" \n\t ") << QStringLiteral("[Billing] support request");
        QTest::addRow("short") << int(SupportType::Billing) << QStringLiteral(" refund\r\nplease ")
                               << QStringLiteral("[Billing] refund please");
    }

    void subjects()
    {
        QFETCH(int, type);
        QFETCH(QString, body);
        QFETCH(QString, subject);
        const QString made = SupportService::subjectFor(SupportType(type), body);
        QCOMPARE(made, subject);
        QVERIFY(!made.contains(QLatin1Char('\n')));
    }

    void contextMaps_data()
    {
        QTest::addColumn<bool>("anonymous");
        QTest::addColumn<bool>("withConfig");
        // The keys are compared as a list, so their order is checked as well as their presence.
        QTest::addColumn<QStringList>("keys");
        QTest::addRow("signed, with configuration")
            << false << true << QStringList{"app_version",     "platform",  "tunnel_state", "active_server",
                                            "active_strategy", "transport", "email",        "plan"};
        QTest::addRow("anonymous: no e-mail or plan")
            << true << true
            << QStringList{"app_version", "platform", "tunnel_state", "active_server", "active_strategy", "transport"};
        // Without a configuration the server, strategy and transport keys disappear together; they
        // are not sent as empty values.
        QTest::addRow("no active configuration")
            << false << false << QStringList{"app_version", "platform", "tunnel_state", "email", "plan"};
    }

    void contextMaps()
    {
        QFETCH(bool, anonymous);
        QFETCH(bool, withConfig);
        QFETCH(QStringList, keys);
        QStringList seen;
        for (const auto &[key, value] : sampleContext(anonymous, withConfig).toMap())
            seen << key;
        QCOMPARE(seen, keys);
        // An e-mail that is set but empty is left out too, so a context with nothing in it still
        // yields exactly one entry, the platform.
        SupportContext empty;
        empty.email = QString();
        QCOMPARE(empty.toMap().size(), 1);
        QCOMPARE(empty.toMap().first(), (std::pair{QStringLiteral("platform"), QStringLiteral("windows")}));
    }

    // Compares raw bytes because parsing would lose the order: QJsonObject keeps its keys sorted.
    // Adding or moving a payload field means updating this text.
    void payloadOrder()
    {
        SupportContext context;
        context.appVersion = QStringLiteral("halvex-windows/0.1.14");
        context.tunnelState = QStringLiteral("error");
        QCOMPARE(
            SupportService::payloadFor(true, context, QStringLiteral("Hi"), SupportType::Other, QStringLiteral("a\nb")),
            QByteArray("{\"subject\":\"[Other] Hi\",\"category\":\"other\",\"body\":\"Hi\",\"anonymous\":true,"
                       "\"context\":{\"app_version\":\"halvex-windows/0.1.14\",\"platform\":\"windows\","
                       "\"tunnel_state\":\"error\"},\"logs\":\"a\\nb\"}"));
        // Key order doesn't matter for this half, so it can parse. A signed ticket omits
        // "anonymous" instead of sending false, and an empty log omits "logs".
        const QJsonObject plain =
            QJsonDocument::fromJson(
                SupportService::payloadFor(false, context, QStringLiteral("Hi"), SupportType::Billing, QString()))
                .object();
        QVERIFY(!plain.contains("anonymous"));
        QVERIFY(!plain.contains("logs"));
        QCOMPARE(plain.value("category").toString(), QStringLiteral("billing"));
    }

    void logTail_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("tail");
        // The final newline must not count as an extra empty line. With 1200 lines the tail starts
        // at 1200 - 500 + 1 = 701; counting the empty end would start it at 702.
        QTest::addRow("1200 lines: the last 500") << numberedLines(1200).toUtf8() + '\n'
                                                  << [] {
                                                         QStringList lines;
                                                         for (int i = 701; i <= 1200; ++i)
                                                             lines << QStringLiteral("line %1").arg(i);
                                                         return lines.join(QLatin1Char('\n'));
                                                     }();
        QTest::addRow("20 lines: all") << numberedLines(20).toUtf8() << numberedLines(20);
        // Carriage returns are dropped and the last line end is not kept, so the tail has plain
        // newlines between lines only.
        QTest::addRow("CRLF line ends") << QByteArray("a\r\nb\r\n") << QStringLiteral("a\nb");
        QTest::addRow("UTF-8") << QByteArray("привет\n") << QStringLiteral("привет");
        // A stray byte costs that character only, never the attachment.
        QTest::newRow("bytes that are not UTF-8")
            << QByteArray("ok\n\xff broken\nlast\n") << QStringLiteral("ok\n\uFFFD broken\nlast");
        // 0xD0 opens a two-byte UTF-8 character whose second byte is absent, as when a file ends
        // in the middle of a write. It becomes one replacement character.
        QTest::newRow("cut inside a character at the end") << QByteArray("ok\n\xd0") << QStringLiteral("ok\n\uFFFD");
    }

    void logTail()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, tail);
        QVERIFY(writeFile(logPath(), content));
        QCOMPARE(SupportService::readLogTail(logPath()), std::optional<QString>(tail));
    }

    // A log that can't be read gives no value and doesn't throw, which lets a ticket go out
    // without its attachment.
    void logTailUnreadable()
    {
        QVERIFY(!SupportService::readLogTail(m_logs.filePath(QStringLiteral("missing.log"))));
        QVERIFY(!SupportService::readLogTail(m_logs.path())); // a folder
        QVERIFY(!SupportService::readLogTail(QString()));
    }

    // ---- Service against the emulator ----

    void submitWithContextAndLogs()
    {
        QString email;
        auto r = signedInRig(&email);
        QVERIFY(writeFile(logPath(), numberedLines(1200).toUtf8()));
        auto service = SupportService::create(*r->account, logPath());
        // The first flag is for an anonymous ticket, the second asks for the log to be attached.
        // The line break in the body must come out as a space in the subject checked below.
        const SupportSubmitResult result = AwaitTask::run(service->submitTicket(
            false, true, sampleContext(false, true), QStringLiteral("VPN drops\nevery hour"), SupportType::Connection));
        QVERIFY(result.ok);
        QVERIFY(result.number.has_value());

        const QJsonObject stored = serverTicketOf(email);
        QCOMPARE(stored.value("number").toInteger(), *result.number);
        QCOMPARE(stored.value("subject").toString(), QStringLiteral("[Connection] VPN drops every hour"));
        QCOMPARE(stored.value("category").toString(), QStringLiteral("connection"));
        QCOMPARE(stored.value("anonymous").toBool(), false);
        // This is the address from sampleContext(), while the ticket was found by the sign-up
        // address: the service sends the context it was given and doesn't fill in the account's
        // own e-mail.
        QCOMPARE(stored.value("context").toObject().value("email").toString(), QStringLiteral("user@example.com"));
        QCOMPARE(stored.value("context").toObject().value("active_server").toString(),
                 QStringLiteral("203.0.113.7:443"));
        const QStringList logLines = stored.value("logs").toString().split(QLatin1Char('\n'));
        // The log has 1200 lines, so the attachment is cut to the last 500 on its way through
        // submitTicket() as well, not just in readLogTail().
        QCOMPARE(logLines.size(), 500);
        QCOMPARE(logLines.first(), QStringLiteral("line 701"));
        const QJsonObject seen = m_server.lastRequest(TicketsPath);
        QVERIFY(seen.value("user_agent").toString().startsWith(QStringLiteral("halvex-windows/")));
        QCOMPARE(seen.value("content_type").toString(), QStringLiteral("application/json"));
        QCOMPARE(seen.value("authorization_scheme").toString(), QStringLiteral("Bearer"));
    }

    // An anonymous ticket without a readable log: "anonymous" true, no
    // e-mail or plan, and no "logs" key at all.
    void anonymousWithoutLog()
    {
        auto r = signedInRig();
        auto service = SupportService::create(*r->account, m_logs.path()); // a folder cannot be read as a file
        // The log is requested but can't be read; the submission must still succeed.
        const SupportSubmitResult result = AwaitTask::run(
            service->submitTicket(true, true, sampleContext(true, false), QString(), SupportType::Other));
        QVERIFY(result.ok);
        // Looks at the body as it was sent, not at the stored ticket, because a key that is
        // missing on the wire could be given a default by the server.
        const QJsonObject sent =
            QJsonDocument::fromJson(m_server.lastRequest(TicketsPath).value("body").toString().toUtf8()).object();
        QCOMPARE(sent.value("anonymous").toBool(), true);
        QCOMPARE(sent.value("subject").toString(), QStringLiteral("[Other] support request"));
        QVERIFY(!sent.contains("logs"));
        QVERIFY(!sent.value("context").toObject().contains("email"));
        QVERIFY(!sent.value("context").toObject().contains("plan"));
        QVERIFY(!sent.value("context").toObject().contains("active_server"));
    }

    void submitOutcomes_data()
    {
        QTest::addColumn<int>("status");
        // How many requests get the forced status. The 401 row needs two: the client renews its
        // session after the first and repeats the request, which must be refused again.
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("number"); // -1: none
        // Any 2xx means the ticket was accepted, so an unreadable answer costs the number and not
        // the success.
        QTest::addRow("2xx, not JSON") << 201 << 1 << "thanks"
                                       << "text/plain" << true << qint64(-1);
        QTest::addRow("number as text") << 201 << 1 << "{\"number\": \"42\"}"
                                        << "" << true << qint64(-1);
        QTest::addRow("number 4.9") << 200 << 1 << "{\"number\": 4.9, \"id\": \"t\"}"
                                    << "" << true << qint64(4);
        // The answer is judged as a whole: an id of the wrong kind discards the number 7 even
        // though it is valid by itself.
        QTest::addRow("id of the wrong kind") << 201 << 1 << "{\"number\": 7, \"id\": 3}"
                                              << "" << true << qint64(-1);
        QTest::addRow("500") << 500 << 1 << ""
                             << "" << false << qint64(-1);
        QTest::addRow("401 after renewal") << 401 << 2 << ""
                                           << "" << false << qint64(-1);
    }

    void submitOutcomes()
    {
        QFETCH(int, status);
        QFETCH(int, count);
        QFETCH(QString, body);
        QFETCH(QString, contentType);
        QFETCH(bool, ok);
        QFETCH(qint64, number);
        auto r = signedInRig();
        auto service = SupportService::create(*r->account, logPath());
        // An empty body column is passed as a null JSON value and an empty content type becomes
        // JSON. The POST filter leaves other methods on the same path unaffected.
        m_server.forceStatus(TicketsPath, status, count, body.isEmpty() ? QJsonValue() : QJsonValue(body),
                             QStringLiteral("POST"),
                             contentType.isEmpty() ? QStringLiteral("application/json") : contentType);
        const SupportSubmitResult result = AwaitTask::run(
            service->submitTicket(false, false, SupportContext{}, QStringLiteral("help"), SupportType::Billing));
        QCOMPARE(result.ok, ok);
        QCOMPARE(result.number, number < 0 ? std::nullopt : std::optional<qint64>(number));
    }

    void signedOut()
    {
        // A rig without signUp() has an account but no session.
        AccountRig r(m_server.apiBaseUrl(), m_bridge);
        auto service = SupportService::create(*r.account, logPath());
        // Clears whatever was counted during setup, so the final check covers just the five
        // service calls.
        m_server.resetCounters();
        // Submitting reports failure in its result and the unread count falls back to 0, so these
        // two calls need no handler when signed out. Listing, reading and posting throw instead.
        QVERIFY(!AwaitTask::run(service->submitTicket(false, false, {}, QStringLiteral("x"), SupportType::Other)).ok);
        QCOMPARE(AwaitTask::run(service->getUnreadCount()), qint64(0));
        bool notLoggedIn = false;
        try {
            AwaitTask::run(service->listMyTickets());
        } catch (const SupportNotLoggedIn &error) {
            notLoggedIn = error.toString() == QLatin1String("not_logged_in");
        }
        QVERIFY(notLoggedIn);
        QVERIFY_THROWS_EXCEPTION(SupportNotLoggedIn, AwaitTask::run(service->getTicket(QStringLiteral("t"))));
        QVERIFY_THROWS_EXCEPTION(SupportNotLoggedIn,
                                 AwaitTask::run(service->postMessage(QStringLiteral("t"), QStringLiteral("x"))));
        // The missing session has to be noticed before any network use; not even an unauthorised
        // request may go out.
        QCOMPARE(m_server.totalRequests(), 0);
    }

    // A ticket's life: listed, read with the operator's answer, answered.
    void ticketThread()
    {
        auto r = signedInRig();
        auto service = SupportService::create(*r->account, logPath());
        QVERIFY(
            AwaitTask::run(service->submitTicket(false, false, {}, QStringLiteral("first"), SupportType::Other)).ok);
        const QList<SupportTicketSummary> tickets = AwaitTask::run(service->listMyTickets());
        QCOMPARE(tickets.size(), 1);
        // The submission used the same path, but the listing came later, so the last request is
        // the GET. It asks for all statuses, so closed tickets are included.
        QCOMPARE(m_server.lastRequest(TicketsPath).value("query").toObject().value("status").toString(),
                 QStringLiteral("all"));
        QVERIFY(tickets.first().updatedAt.has_value());
        operatorReply(tickets.first().id, QStringLiteral("Try another server."));

        const SupportTicketThread thread = AwaitTask::run(service->getTicket(tickets.first().id));
        QCOMPARE(thread.ticket.id, tickets.first().id);
        // The status follows whoever spoke last: "pending" after the operator's reply, "open"
        // again after the user's message further down.
        QCOMPARE(thread.ticket.status, QStringLiteral("pending"));
        QCOMPARE(thread.messages.last().body, QStringLiteral("Try another server."));
        QVERIFY(!thread.messages.last().isUser());
        // The submitted body itself opens the thread as a user message.
        QVERIFY(thread.messages.first().isUser());

        AwaitTask::run(service->postMessage(tickets.first().id, QStringLiteral("Done, thanks")));
        const SupportTicketThread after = AwaitTask::run(service->getTicket(tickets.first().id));
        QCOMPARE(after.messages.last().body, QStringLiteral("Done, thanks"));
        QCOMPARE(after.ticket.status, QStringLiteral("open"));
    }

    void requestErrors()
    {
        auto r = signedInRig();
        auto service = SupportService::create(*r->account, logPath());
        // "?" in an id stays part of the one path segment.
        bool notFound = false;
        try {
            AwaitTask::run(service->getTicket(QStringLiteral("tkt_x?status=all")));
        } catch (const SupportHttpError &error) {
            notFound = error.statusCode() == 404 && error.toString() == QLatin1String("http_404");
        }
        QVERIFY(notFound);
        // The emulator must see the question mark as part of the path. Left unescaped, it would
        // start a query string, and the request would be counted under "/tkt_x".
        QCOMPARE(m_server.requestCount(TicketsPath + QStringLiteral("/tkt_x?status=all")), 1);

        // Two refusals cover the first attempt and the repeat after renewal. This ends in
        // ApiException and not SupportHttpError, so callers have to handle both types.
        m_server.forceStatus(TicketsPath, 401, 2, {}, QStringLiteral("GET"));
        bool unauthorized = false;
        try {
            AwaitTask::run(service->listMyTickets());
        } catch (const ApiException &error) {
            unauthorized = error.message() == QLatin1String("unauthorized") && error.statusCode() == 401;
        }
        QVERIFY(unauthorized);
        // A rejected support request doesn't end the session.
        QVERIFY(r->account->signedIn());

        // With a session, a failing server makes getUnreadCount() throw; 0 is returned without an
        // error only when signed out, so a caller can tell an outage from an empty inbox.
        m_server.forceStatus(UnreadPath, 503, 1);
        QVERIFY_THROWS_EXCEPTION(SupportHttpError, AwaitTask::run(service->getUnreadCount()));
    }

    // The whole exchange is limited (15 seconds, shortened here); a
    // submission that runs out of time is not ok.
    void requestLimit()
    {
        auto r = signedInRig();
        auto service = SupportService::create(*r->account, logPath(), 200ms);
        m_server.delay(UnreadPath, 1500, 1);
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(HttpClientException, AwaitTask::run(service->getUnreadCount()));
        // The answer is held back for 1500 ms, so finishing under 1400 shows that the 200 ms limit
        // ended the call and not the late answer. The wide margin tolerates slow machines.
        QVERIFY(clock.elapsed() < 1400);
        m_server.delay(TicketsPath, 1500, 1, QStringLiteral("POST"));
        // The same timeout that throws from getUnreadCount() is turned into a failed result by
        // submitTicket().
        QVERIFY(!AwaitTask::run(service->submitTicket(false, false, {}, QStringLiteral("x"), SupportType::Other)).ok);
    }

    // ---- Holder ----

    // Sign-in fetches at once; the count notifies only when it changes;
    // sign-out zeroes it and stops polling; signing in again fetches at once.
    void unreadFollowsTheAccount()
    {
        QString email;
        auto r = signedInRig(&email);
        auto service = SupportService::create(*r->account, logPath());
        QVERIFY(AwaitTask::run(service->submitTicket(false, false, {}, QStringLiteral("q"), SupportType::Other)).ok);
        const QString ticketId = AwaitTask::run(service->listMyTickets()).first().id;
        operatorReply(ticketId, QStringLiteral("answer 1"));

        SupportProvider provider(m_lifecycle, logPath(), quietTiming());
        QSignalSpy changed(&provider, &SupportProvider::changed);
        // Awaiting the attach includes the first fetch, so the count and the single notification
        // can be checked straight away.
        AwaitTask::run(provider.attachAccount(*r->account));
        QCOMPARE(provider.unread(), qint64(1));
        QCOMPARE(changed.count(), 1);
        QVERIFY(provider.polling());

        AwaitTask::run(provider.refresh());
        QCOMPARE(changed.count(), 1); // same count, no notification
        operatorReply(ticketId, QStringLiteral("answer 2"));
        AwaitTask::run(provider.refresh());
        QCOMPARE(provider.unread(), qint64(2));
        // Reads through the meta-object, as a property binding would, so the declared property
        // must match the getter.
        QCOMPARE(provider.property("unread").toLongLong(), qint64(2));

        // A failed poll keeps the count.
        m_server.forceStatus(UnreadPath, 500, 1);
        AwaitTask::run(provider.refresh());
        QCOMPARE(provider.unread(), qint64(2));

        r->signOut();
        // The test attaches again after each sign-out and sign-in; this is how the holder is told
        // to look at the session anew.
        AwaitTask::run(provider.attachAccount(*r->account));
        QCOMPARE(provider.unread(), qint64(0));
        QVERIFY(!provider.polling());
        m_server.resetCounters();
        // Even an explicit refresh must send nothing while signed out.
        AwaitTask::run(provider.refresh());
        // (The sign-out's own request to the server may land meanwhile.)
        QCOMPARE(m_server.requestCount(UnreadPath), 0);

        r->signIn(email);
        m_server.resetCounters();
        AwaitTask::run(provider.attachAccount(*r->account));
        QCOMPARE(m_server.requestCount(UnreadPath), 1);
        // Both replies are still unread on the server, so the count returns from 0 to 2 with a
        // single request.
        QCOMPARE(provider.unread(), qint64(2));
    }

    void pollingAndForeground()
    {
        auto r = signedInRig();
        SupportProvider provider(m_lifecycle, logPath(), {40ms, 15s});
        AwaitTask::run(provider.attachAccount(*r->account));
        // Drops the fetch made by the attach, so the two requests awaited next can come only from
        // the 40 ms timer.
        m_server.resetCounters();
        QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount(UnreadPath) >= 2, 5000);
        provider.dispose();
        QVERIFY(!provider.polling());

        // With an interval of one hour, the request expected at the end can't be a timer tick and
        // must come from the return to the foreground. The disposed holder shares the same
        // lifecycle object and must stay silent.
        SupportProvider quiet(m_lifecycle, logPath(), quietTiming());
        AwaitTask::run(quiet.attachAccount(*r->account));
        QTest::qWait(100); // a tick of the disposed holder may still be in flight
        m_server.resetCounters();
        // Leaving the foreground must not trigger a fetch; only the change back to active does.
        m_lifecycle.setState(Qt::ApplicationInactive);
        QTest::qWait(50);
        QCOMPARE(m_server.requestCount(UnreadPath), 0);
        m_lifecycle.setState(Qt::ApplicationActive);
        // Nothing returns a task to await for this fetch, so the test polls the counter until the
        // request arrives.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount(UnreadPath), 1, 5000);
    }
};

// Creates a QCoreApplication without a GUI, which is why the application state is set by hand on
// the lifecycle object. The moc include below is needed because the Q_OBJECT class is defined in
// this source file.
QTEST_GUILESS_MAIN(TestSupport)
#include "tst_support.moc"
