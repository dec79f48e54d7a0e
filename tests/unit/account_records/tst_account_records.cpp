// SPDX-License-Identifier: MIT
// The account layer's records, errors and pure rules, without a network.
#include "services/account/AccountProvider.h"
#include "services/account/AccountService.h"
#include "services/account/ApiException.h"
#include "services/account/AuthException.h"
#include "services/account/ErrorLogText.h"
#include "services/account/EventStreamReader.h"
#include "services/account/GoogleSignInHelper.h"
#include "services/account/HttpClientException.h"
#include "services/account/MeResponse.h"
#include "services/account/OrderedJsonObject.h"
#include "services/account/QrLoginLink.h"
#include "services/account/QrLoginStart.h"
#include "services/account/ResponseFormatException.h"
#include "services/account/ResponseTypeException.h"
#include "services/account/Session.h"
#include "services/account/UnsupportedOperationException.h"
#include "services/account/UserAgentClient.h"
#include "services/account/WebHandoff.h"
#include "services/device/DeviceIdentity.h"
#include "support/AwaitTask.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Feeds short JSON literals, byte pieces and hand-made exceptions to the account layer's value
// types and helper functions, and compares what comes out exactly, with no server behind it. Where
// a slot has a partner ending in _data, Qt Test runs the partner first to fill a table, then runs
// the slot once for each row, and QFETCH picks the columns by name. The JSON records share one
// pattern: text goes through QJsonDocument into fromJson(), which either gives a filled record or
// throws a response exception. Expiry checks count from one fixed moment instead of the clock.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Local time without a zone, the same form the stored expiry has. Session::fromJson() takes it as
// its second argument, so the expected lifetimes do not depend on when the test runs.
const QDateTime Now(QDate(2025, 3, 1), QTime(12, 0, 0));

} // namespace

// There are no init or cleanup slots and no members: each slot builds what it needs, so the slots
// can run alone or in another order.
class TestAccountRecords : public QObject {
    Q_OBJECT

private slots:
    // The lifetime column is the signed number of seconds from Now to the expected expiry. A
    // missing or unusable expires_in is not an error; it falls back to 900 seconds.
    void sessionFromJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("lifetime");
        QTest::addRow("whole seconds") << QByteArray(R"({"access_token":"a","refresh_token":"r","expires_in":600})")
                                       << 600LL;
        // The fraction is cut off, not rounded: 59.9 gives 59 seconds, not 60.
        QTest::addRow("fraction truncated")
            << QByteArray(R"({"access_token":"a","refresh_token":"r","expires_in":59.9})") << 59LL;
        QTest::addRow("absent: 900") << QByteArray(R"({"access_token":"a","refresh_token":"r"})") << 900LL;
        // Digits inside a string are not converted, so "60" gives the fallback of 900 and not 60.
        // Other records are stricter and throw for a number sent as text.
        QTest::addRow("text: 900") << QByteArray(R"({"access_token":"a","refresh_token":"r","expires_in":"60"})")
                                   << 900LL;
        QTest::addRow("null: 900") << QByteArray(R"({"access_token":"a","refresh_token":"r","expires_in":null})")
                                   << 900LL;
        // An expiry the session store cannot write would be lost at the next start.
        QTest::addRow("past year 9999: 900")
            << QByteArray(R"({"access_token":"a","refresh_token":"r","expires_in":1111111111111111})") << 900LL;
        // Minus 1e14 seconds is roughly three million years back. The number itself fits in 64
        // bits, so it is the resulting date that has to be checked, not only the conversion to an
        // integer.
        QTest::addRow("before year 1: 900")
            << QByteArray(R"({"access_token":"a","refresh_token":"r","expires_in":-1e14})") << 900LL;
        // Converting a double this large to a 64-bit integer is undefined in C++, so the range has
        // to be tested while the value is still a double.
        QTest::addRow("beyond 64 bits: 900")
            << QByteArray(R"({"access_token":"a","refresh_token":"r","expires_in":1e300})") << 900LL;
        // A negative lifetime that lands on a writable date is kept. With -60 the session expires
        // at 11:59:00, one minute before Now, and does not get the 900 second fallback.
        QTest::addRow("negative: expired")
            << QByteArray(R"({"access_token":"a","refresh_token":"r","expires_in":-60})") << -60LL;
    }

    void sessionFromJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, lifetime);
        const Session session = Session::fromJson(QJsonDocument::fromJson(json).object(), Now);
        QCOMPARE(session.accessToken, QStringLiteral("a"));
        QCOMPARE(session.refreshToken, QStringLiteral("r"));
        // secsTo() is signed, which lets the same line check the row that expects -60.
        QCOMPARE(Now.secsTo(session.expiresAt), lifetime);
    }

    // A session without both tokens is not a session: it must fail as a
    // shape error rather than sign the user in with an empty token.
    void sessionFromJsonRequiresBothTokens_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addRow("no refresh") << QByteArray(R"({"access_token":"a"})");
        QTest::addRow("no access") << QByteArray(R"({"refresh_token":"r"})");
        // The number 1 is not turned into the text "1"; a token has to be a JSON string.
        QTest::addRow("number token") << QByteArray(R"({"access_token":1,"refresh_token":"r"})");
        // A token goes into a header: nothing that could end it or add another.
        QTest::newRow("CR LF in access") << QByteArray(R"({"access_token":"a\r\nX-Evil: 1","refresh_token":"r"})");
        // The raw literal keeps the backslash, so it is the JSON parser that turns the escape into
        // a real line feed. The token check therefore sees the control character itself, as it
        // would in a server's answer.
        QTest::newRow("LF in refresh") << QByteArray(R"({"access_token":"a","refresh_token":"r\nx"})");
        QTest::newRow("NUL") << QByteArray(R"({"access_token":"a\u0000b","refresh_token":"r"})");
        QTest::newRow("space") << QByteArray(R"({"access_token":"a b","refresh_token":"r"})");
        // Space (0x20) and DEL (0x7F) are the direct neighbours of the visible ASCII range 0x21 to
        // 0x7E, so these two rows pin both of its edges.
        QTest::newRow("DEL") << QByteArray(R"({"access_token":"a\u007f","refresh_token":"r"})");
        QTest::newRow("beyond ASCII") << QByteArray(R"({"access_token":"a\u00e9","refresh_token":"r"})");
    }

    void sessionFromJsonRequiresBothTokens()
    {
        QFETCH(QByteArray, json);
        // A missing token, one of the wrong type and one with a forbidden character all end in the
        // same exception type, so a caller needs just one handler for them.
        QVERIFY_THROWS_EXCEPTION(ResponseTypeException, Session::fromJson(QJsonDocument::fromJson(json).object(), Now));
    }

    // The stored expiry is local time without a zone and survives a round trip.
    void sessionExpiryText()
    {
        // The odd milliseconds show that the text keeps them: without the .123 the parsed value
        // would no longer equal the original.
        const QDateTime expiry = Now.addMSecs(123);
        const QString text = Session::expiryText(expiry);
        QCOMPARE(text, QStringLiteral("2025-03-01T12:00:00.123"));
        QCOMPARE(Session::parseExpiry(text), expiry);
        // Text that is no date gives an invalid QDateTime and no exception, and so does an empty
        // string. Callers have to test isValid().
        QVERIFY(!Session::parseExpiry(QStringLiteral("tomorrow")).isValid());
        QVERIFY(!Session::parseExpiry(QString()).isValid());
        // A trailing Z is honoured as UTC, although expiryText() does not write one here.
        // Comparing in UTC keeps the result the same in whatever zone the machine runs.
        const QDateTime utc = Session::parseExpiry(QStringLiteral("2025-03-01T12:00:00Z"));
        QCOMPARE(utc.toUTC(), QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC));
    }

    // The plan column holds the plan after parsing: a missing plan becomes "free", while an empty
    // one stays empty. Both count as lapsed unless a trial is running, and a missing is_trial
    // reads as no trial.
    void meResponseAccessLapsed_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("plan");
        QTest::addColumn<bool>("lapsed");
        QTest::addRow("no plan, no trial") << QByteArray(R"({"account_id":"x","is_trial":false})") << "free" << true;
        QTest::addRow("free plan") << QByteArray(R"({"account_id":"x","plan":"free"})") << "free" << true;
        QTest::addRow("empty plan") << QByteArray(R"({"account_id":"x","plan":""})") << "" << true;
        QTest::addRow("paid plan") << QByteArray(R"({"account_id":"x","plan":"pro"})") << "pro" << false;
        // A running trial outweighs the free plan, so the same plan that lapses two rows up still
        // has access here.
        QTest::addRow("free on trial") << QByteArray(R"({"account_id":"x","plan":"free","is_trial":true})") << "free"
                                       << false;
    }

    void meResponseAccessLapsed()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, plan);
        QFETCH(bool, lapsed);
        const MeResponse me = MeResponse::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(me.plan, plan);
        QCOMPARE(me.accessLapsed(), lapsed);
    }

    void meResponseReadsEveryField()
    {
        const MeResponse me = MeResponse::fromJson(object(
            R"({"account_id":"acc","account_number":"K7M3-X9YA","has_passphrase":true,"has_password":true,
                "oauth_provider":"google","email":"a@b.c","plan":"pro","email_verified":true,"device_count":2.7,
                "is_trial":true,"trial_ends_at":"2025-04-01T00:00:00Z","trial_days_left":5.9})"));
        QCOMPARE(me.accountNumber, QStringLiteral("K7M3-X9YA"));
        QVERIFY(me.hasPassphrase && me.hasPassword && me.emailVerified && me.isTrial);
        QCOMPARE(me.oauthProvider, QStringLiteral("google"));
        // Counts are cut towards zero like the session lifetime: 2.7 devices read as 2 and 5.9
        // trial days as 5.
        QCOMPARE(me.deviceCount, 2);
        QCOMPARE(me.trialDaysLeft, 5);
        // trialEndsAt is optional, so it may be dereferenced only when the date was parsed. The
        // comparison is made in UTC because the text carries a Z.
        QCOMPARE(me.trialEndsAt->toUTC(), QDateTime(QDate(2025, 4, 1), QTime(0, 0), Qt::UTC));
    }

    // An unparsable trial end is "no date", not a failed profile pull.
    void meResponseTolerantTrialEnd()
    {
        const MeResponse me = MeResponse::fromJson(object(R"({"account_id":"x","trial_ends_at":"soon"})"));
        QVERIFY(!me.trialEndsAt);
        // The tolerance ends with the date. account_id has to be present, and a device_count sent
        // as the text "2" is refused instead of being converted or ignored.
        QVERIFY_THROWS_EXCEPTION(ResponseTypeException, MeResponse::fromJson(object(R"({"email":"a@b.c"})")));
        QVERIFY_THROWS_EXCEPTION(ResponseTypeException,
                                 MeResponse::fromJson(object(R"({"account_id":"x","device_count":"2"})")));
    }

    // The cache holds exactly its keys, so a restart shows e-mail and plan
    // but no account number or sign-in methods until the next pull.
    void meResponseCache()
    {
        MeResponse me = MeResponse::fromJson(object(
            R"({"account_id":"acc","account_number":"K7M3-X9YA","has_passphrase":true,"email":"a@b.c","plan":"pro",
                "device_count":3,"trial_ends_at":"2025-04-01T00:00:00.000Z","trial_days_left":4})"));
        const QJsonObject cache = me.toCacheJson();
        QStringList keys = cache.keys();
        // Sorted so that the check is about which keys are present and not about their order.
        keys.sort();
        QCOMPARE(keys, (QStringList{"account_id", "device_count", "email", "email_verified", "is_trial", "plan",
                                    "trial_days_left", "trial_ends_at"}));
        // The cache goes back through the same fromJson() as a server answer, so it has to satisfy
        // the same rules, account_id included. Fields the cache leaves out come back with their
        // defaults, as the account number and passphrase checks below show.
        const MeResponse back = MeResponse::fromJson(cache);
        QCOMPARE(back.email, me.email);
        QCOMPARE(back.plan, me.plan);
        QCOMPARE(back.deviceCount, 3);
        QCOMPARE(back.trialEndsAt, me.trialEndsAt);
        QVERIFY(back.accountNumber.isEmpty());
        QVERIFY(!back.hasPassphrase);
        // Without a trial end the key must still be written, with a JSON null. For a missing key
        // value() gives Undefined, and isNull() is false for that, so leaving the key out would
        // fail this check.
        me.trialEndsAt.reset();
        QVERIFY(me.toCacheJson().value("trial_ends_at").isNull());
    }

    void qrLoginStart()
    {
        const QrLoginStart start =
            QrLoginStart::fromJson(object(R"({"nonce":"n1","expires_at":1700000000.9,"ttl_seconds":120})"));
        QCOMPARE(start.nonce, QStringLiteral("n1"));
        // expires_at is in seconds since the epoch, and its fraction is dropped: 1700000000.9
        // becomes 1700000000.
        QCOMPARE(start.expiresAt, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        // QDateTime compares moments, not zones, so the line above would also pass for the same
        // moment held in local time. The zone needs its own check.
        QCOMPARE(start.expiresAt.timeSpec(), Qt::UTC);
        QVERIFY_THROWS_EXCEPTION(ResponseTypeException, QrLoginStart::fromJson(object(R"({"expires_at":1})")));
        QVERIFY_THROWS_EXCEPTION(ResponseTypeException,
                                 QrLoginStart::fromJson(object(R"({"nonce":"n","expires_at":"1"})")));
        // A ttl_seconds of the wrong type throws, whereas a session's expires_in sent as text
        // quietly falls back to a default.
        QVERIFY_THROWS_EXCEPTION(ResponseTypeException,
                                 QrLoginStart::fromJson(object(R"({"nonce":"n","expires_at":1,"ttl_seconds":"60"})")));
    }

    void webHandoff()
    {
        const WebHandoff handoff =
            WebHandoff::fromJson(object("{\"handoff_url\":\"https://x.example/h?t=1\",\"ttl_seconds\":60}"));
        QCOMPARE(handoff.handoffUrl, QUrl(QStringLiteral("https://x.example/h?t=1")));
        // Both fields are required: a link without its ttl_seconds has the wrong shape, which is a
        // type error.
        QVERIFY_THROWS_EXCEPTION(ResponseTypeException,
                                 WebHandoff::fromJson(object("{\"handoff_url\":\"https://x.example/h\"}")));
        // Here the shape is right, a string and a number, but the address has an IPv6 bracket that
        // is never closed and cannot be parsed. That is a format error, a different exception type
        // from the missing field above.
        QVERIFY_THROWS_EXCEPTION(ResponseFormatException,
                                 WebHandoff::fromJson(object("{\"handoff_url\":\"http://[::1\",\"ttl_seconds\":60}")));
    }

    void parseQrLoginNonce_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("nonce"); // empty: none
        QTest::addRow("login link") << "halvex-login://?n=abc123"
                                    << "abc123";
        // The value is percent-decoded after the query is split: %2F becomes a slash and %3D an
        // equals sign, which then does not count as a separator.
        QTest::addRow("encoded nonce") << "halvex-login://?n=a%2Fb%3Dc"
                                       << "a/b=c";
        QTest::addRow("other parameters too") << "halvex-login://?x=1&n=q"
                                              << "q";
        // An n without a value counts as no nonce at all, the same as a link without n.
        QTest::addRow("empty n") << "halvex-login://?n="
                                 << "";
        QTest::addRow("no n") << "halvex-login://?m=1"
                              << "";
        // The parameter looks right but the scheme is another one. Only the login scheme is read
        // for a nonce.
        QTest::addRow("config link") << "halvex://?n=abc"
                                     << "";
        QTest::addRow("plain text") << "abc"
                                    << "";
    }

    void parseQrLoginNonce()
    {
        QFETCH(QString, text);
        QFETCH(QString, nonce);
        // The leading colons reach the free function. Without them the name would mean this test
        // slot, which hides it inside the class.
        const std::optional<QString> parsed = ::parseQrLoginNonce(text);
        QCOMPARE(parsed.value_or(QString()), nonce);
        // value_or() cannot tell "no nonce" from an empty one, so presence is checked too: the
        // parser must return nothing instead of an optional that holds an empty string.
        QCOMPARE(parsed.has_value(), !nonce.isEmpty());
    }

    // A nonce with reserved characters survives the trip through the link.
    void qrLoginLinkRoundTrip()
    {
        // Left as they are, the ampersand would start a new parameter and the hash a fragment, so
        // the nonce would be cut short. The space and the accented letter test the encoding of
        // characters a URL cannot carry directly.
        const QString nonce = QStringLiteral("a b&n=/?#é");
        const QString link = QrLoginLink::forNonce(nonce);
        QVERIFY(link.startsWith(QStringLiteral("halvex-login://?n=")));
        QCOMPARE(::parseQrLoginNonce(link), std::optional<QString>(nonce));
    }

    // The same body cut into other pieces gives the same events: guards
    // against a decoder that drops a U+FEFF found at the start of a later
    // piece as if it were the body's byte order mark.
    void eventStreamPieces_data()
    {
        QTest::addColumn<QByteArrayList>("pieces");
        QTest::addColumn<QStringList>("events");
        // The literal is split after the three bytes because a hex escape takes in every hex digit
        // that follows, and the b would become part of it. The expected event keeps U+FEFF, since
        // only a mark at the very start of the body may be dropped.
        QTest::addRow("U+FEFF starting a later piece") << QByteArrayList{"event: a", "\xef\xbb\xbf"
                                                                                     "b\n"}
                                                       << QStringList{QStringLiteral("a\uFEFFb")};
        QTest::addRow("U+FEFF inside a piece") << QByteArrayList{"event: a\xef\xbb\xbf"
                                                                 "b\n"}
                                               << QStringList{QStringLiteral("a\uFEFFb")};
        QTest::addRow("byte order mark of the body") << QByteArrayList{"\xef\xbb\xbf"
                                                                       "event: a\n"}
                                                     << QStringList{"a"};
        // The mark is cut after its first byte, so the reader has to hold back an incomplete start
        // until it can tell whether it is a mark.
        QTest::addRow("byte order mark split") << QByteArrayList{"\xef", "\xbb\xbf"
                                                                         "event: a\n"}
                                               << QStringList{"a"};
        // The CR ends the first line, and the LF that opens the next piece belongs to it. The last
        // line has no line end, so it is known to be complete only when finish() is called.
        QTest::addRow("CR LF split") << QByteArrayList{"event: a\r", "\nevent: b"} << QStringList{"a", "b"};
    }

    void eventStreamPieces()
    {
        QFETCH(QByteArrayList, pieces);
        QFETCH(QStringList, events);
        EventStreamReader reader;
        QStringList read;
        for (const QByteArray &piece : pieces) {
            // An empty optional means the reader has failed. An empty list is normal and means
            // that no event was completed by this piece, as with a piece that stops in the middle
            // of a line.
            const std::optional<QStringList> got = reader.feed(piece);
            QVERIFY(got);
            read += *got;
        }
        // finish() has to come after the last piece: it hands over a final line that had no line
        // end.
        const std::optional<QStringList> last = reader.finish();
        QVERIFY(last);
        read += *last;
        QCOMPARE(read, events);
    }

    // The longest line that may come is read; one character more fails the
    // reader for good, wherever the pieces are cut.
    void eventStreamLineCap_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("pieceSize");
        QTest::addColumn<bool>("readable");
        // Taken from the reader itself, so the rows move along when the limit is changed.
        const int cap = int(EventStreamReader::MaxLineLength);
        // The extra one in the piece size makes room for the line feed, so the first piece holds
        // the whole line and its end. The row for the line over the cap does the same with cap +
        // 2.
        QTest::newRow("at the cap, whole") << cap << cap + 1 << true;
        QTest::newRow("at the cap, in pieces") << cap << 1000 << true;
        QTest::newRow("over the cap, whole") << cap + 1 << cap + 2 << false;
        QTest::newRow("over the cap, in pieces") << cap + 1 << 1000 << false;
    }

    void eventStreamLineCap()
    {
        QFETCH(int, length);
        QFETCH(int, pieceSize);
        QFETCH(bool, readable);
        // "event:" is six characters, so with the filler the first line is exactly length
        // characters long. The line feed does not count towards the limit.
        const QByteArray body = "event:" + QByteArray(length - 6, 'e') + "\nevent: next\n";
        EventStreamReader reader;
        QStringList read;
        bool failed = false;
        // Stops at the first refusal. mid() gives a shorter piece at the end of the body, so the
        // size need not divide evenly.
        for (qsizetype at = 0; at < body.size() && !failed; at += pieceSize) {
            const std::optional<QStringList> got = reader.feed(body.mid(at, pieceSize));
            failed = !got;
            if (got)
                read += *got;
        }
        QCOMPARE(!failed, readable);
        if (readable) {
            // The second, short event shows that a line right at the cap leaves the reader able to
            // go on.
            QCOMPARE(read.size(), 2);
            QCOMPARE(read.last(), QStringLiteral("next"));
            return;
        }
        QCOMPARE(reader.failure(), EventStreamReader::Failure::LineTooLong);
        // The failure sticks: a line that is short and well formed is refused as well, and so is
        // finish(). A new stream needs a new reader.
        QVERIFY(!reader.feed("event: more\n"));
        QVERIFY(!reader.finish());
    }

    // Log lines say the status, the error code and the path: never a whole
    // error body nor a query (a QR nonce).
    void errorLogText_data()
    {
        // kind chooses which exception the test builds. The status is used for the API kind only,
        // so the network row just carries 0.
        QTest::addColumn<int>("kind"); // 0 API, 1 HTTP client
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("logged");
        QTest::newRow("JSON body with a code")
            << 0 << R"(HTTP 500: {"error":"server_down","detail":"echo of secret-1"})" << 500
            << "ApiException(500): server_down";
        QTest::newRow("body that is not JSON") << 0 << "HTTP 502: <html>secret-1</html>" << 502 << "ApiException(502)";
        // The body is valid JSON, but its error value contains spaces. Such a value could be free
        // text that echoes what the user sent, so only the status is logged.
        QTest::newRow("code that is not a plain word")
            << 0 << R"(HTTP 400: {"error":"bad secret-1 here"})" << 400 << "ApiException(400)";
        // Here the message is the bare code, with no "HTTP n:" and body, and it is logged as it
        // stands.
        QTest::newRow("endpoint code") << 0 << "qr_nonce_used" << 409 << "ApiException(409): qr_nonce_used";
        QTest::newRow("address in the network message")
            << 1 << "Error transferring http://h.example/api/v1/auth/qr/poll?n=secret-1 - server replied: Bad" << 0
            << "HttpClientException: Error transferring http://h.example/api/v1/auth/qr/poll - server replied: Bad, "
               "uri=http://h.example/api/v1/auth/qr/poll";
    }

    void errorLogText()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(int, status);
        QFETCH(QString, logged);
        // The address carries user info, a query and a fragment, none of which may reach the log.
        // The expected text keeps only the scheme, host and path.
        const QUrl url(QStringLiteral("http://user:pw@h.example/api/v1/auth/qr/poll?n=secret-1#f"));
        // The network branch also puts the user info into the message, so the address has to be
        // cleaned in two places: inside the message and in the uri= part added after it.
        const QString text = kind == 0
                                 ? ErrorLogText::of(ApiException(message, status))
                                 : ErrorLogText::of(HttpClientException(
                                     HttpClientException::Kind::Other,
                                     QString(message).replace("http://h.example", "http://user:pw@h.example"), url));
        QCOMPARE(text, logged);
        // These two checks do not depend on the logged column, so they still catch a leak if a
        // row's expected text is edited carelessly.
        QVERIFY(!text.contains(QStringLiteral("secret-1")));
        QVERIFY(!text.contains(QStringLiteral("pw")));
    }

    void exceptionTextForms()
    {
        const ApiException api(QStringLiteral("HTTP 500: boom"), 500);
        // what() carries the type and status in front of the message, while message() gives the
        // bare text. Code that compares error codes has to use message().
        QCOMPARE(QString::fromUtf8(api.what()), QStringLiteral("ApiException(500): HTTP 500: boom"));
        QCOMPARE(api.message(), QStringLiteral("HTTP 500: boom"));
        QCOMPARE(api.statusCode(), 500);
        const AuthException auth(QStringLiteral("refresh_rejected"), 401);
        QCOMPARE(auth.toString(), QStringLiteral("AuthException(refresh_rejected, 401)"));
        QCOMPARE(auth.code(), QStringLiteral("refresh_rejected"));
    }

    // The rows sit on both sides of each edge: 200 to 299 passes, while 199 and 300 throw.
    void ensureOk_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ok");
        QTest::addRow("199") << 199 << false;
        QTest::addRow("200") << 200 << true;
        QTest::addRow("204") << 204 << true;
        QTest::addRow("299") << 299 << true;
        QTest::addRow("300") << 300 << false;
        QTest::addRow("500") << 500 << false;
    }

    void ensureOk()
    {
        QFETCH(int, status);
        QFETCH(bool, ok);
        HttpResponse response;
        response.status = status;
        response.body = "{\"error\":\"x\"}";
        try {
            AccountService::ensureOk(response);
            // Reached only when nothing was thrown, so a row that expects a failure fails here.
            // The check in the handler covers the opposite case.
            QVERIFY(ok);
        } catch (const ApiException &error) {
            QVERIFY(!ok);
            QCOMPARE(error.statusCode(), status);
            // The whole body follows the status in the message. This is the form that the log text
            // rows above have to cut down.
            QCOMPARE(error.message(), QStringLiteral("HTTP %1: {\"error\":\"x\"}").arg(status));
        }
    }

    // An empty sent column means that no language is passed on. Codes are lowered before they are
    // compared, so "EN" is sent as "en".
    void apiLanguage_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("sent");
        QTest::addRow("ru") << "ru"
                            << "ru";
        QTest::addRow("upper EN") << "EN"
                                  << "en";
        QTest::addRow("zh") << "zh"
                            << "zh";
        QTest::addRow("fa") << "fa"
                            << "fa";
        QTest::addRow("kk is not sent") << "kk"
                                        << "";
        QTest::addRow("empty") << ""
                               << "";
    }

    void apiLanguage()
    {
        QFETCH(QString, code);
        QFETCH(QString, sent);
        QCOMPARE(AccountService::apiLanguage(code), sent);
    }

    void authHeaders()
    {
        const AccountService::Headers headers = AccountService::authHeaders(QStringLiteral("tok"));
        // The order is part of the check: the JSON header comes first and the token header is
        // added after it. jsonHeaders() has just the one.
        QCOMPARE(headers.size(), 2);
        QCOMPARE(headers[0], std::make_pair(QByteArray("Content-Type"), QByteArray("application/json")));
        QCOMPARE(headers[1], std::make_pair(QByteArray("Authorization"), QByteArray("Bearer tok")));
        QCOMPARE(AccountService::jsonHeaders().size(), 1);
    }

    // Ids put into paths must not be able to add segments or queries.
    void encodeComponent()
    {
        // Dots are legal in a path and stay, but the slash after them becomes %2F, so the text
        // remains a single segment. The accented letter is encoded as its two UTF-8 bytes, C3 and
        // A9.
        QCOMPARE(AccountService::encodeComponent(QStringLiteral("../a b?c#d/é")),
                 QStringLiteral("..%2Fa%20b%3Fc%23d%2F%C3%A9"));
    }

    void deviceIdentityJson()
    {
        DeviceIdentity identity{QStringLiteral("id"), QStringLiteral("windows"), QStringLiteral("cookie"), {}, {}};
        // The comparison is on bytes, so it fixes the key order as well: device_id, platform,
        // hw_id_kind is not alphabetical. The two attestation fields were left empty and are not
        // written.
        QCOMPARE(identity.toJson().toJson(),
                 QByteArray(R"({"device_id":"id","platform":"windows","hw_id_kind":"cookie"})"));
        // Unlike the attestation fields, device_id is written even when it is empty.
        identity.deviceId.clear();
        QVERIFY(identity.toJson().contains(QStringLiteral("device_id")));
        identity.attestationProvider = QStringLiteral("p");
        identity.attestationToken = QStringLiteral("t");
        QCOMPARE(identity.toJson().keys(),
                 (QStringList{"device_id", "platform", "hw_id_kind", "attestation_provider", "attestation_token"}));
    }

    void orderedJsonObject()
    {
        OrderedJsonObject json;
        json.insert(QStringLiteral("z"), QStringLiteral("quote \" and \\ and \n"));
        json.insert(QStringLiteral("a"), 1);
        OrderedJsonObject later;
        later.insert(QStringLiteral("z"), QStringLiteral("replaced"));
        later.insert(QStringLiteral("m"), true);
        // Merging replaces a known key in its old place and appends a new one: z stays first with
        // its new value, a is untouched and m comes last. A QJsonObject would sort the keys
        // instead.
        json.merge(later);
        QCOMPARE(json.toJson(), QByteArray(R"({"z":"replaced","a":1,"m":true})"));
        OrderedJsonObject escaped;
        escaped.insert(QStringLiteral("k\"ey"), QStringLiteral("v\n"));
        // Parsing the output with Qt's own parser proves that quotes and line feeds are escaped in
        // keys as well as in values.
        const QJsonDocument parsed = QJsonDocument::fromJson(escaped.toJson());
        QCOMPARE(parsed.object().value(QStringLiteral("k\"ey")).toString(), QStringLiteral("v\n"));
    }

    void classifyTransportError_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("code");
        QTest::addRow("api exception") << 0 << "server_error";
        QTest::addRow("socket") << 1 << "network_error";
        QTest::addRow("tls") << 2 << "network_error";
        QTest::addRow("header time-out") << 3 << "network_error";
        QTest::addRow("other http client failure") << 4 << "network_error";
        // An answer that is not JSON at all is blamed on the server, while JSON of the wrong shape
        // in the next row counts as unexpected. The two exception types must therefore stay
        // distinct.
        QTest::addRow("not json") << 5 << "server_error";
        QTest::addRow("wrong shape") << 6 << "unexpected_error";
        QTest::addRow("anything else") << 7 << "unexpected_error";
    }

    void classifyTransportError()
    {
        QFETCH(int, kind);
        QFETCH(QString, code);
        const QUrl url(QStringLiteral("http://127.0.0.1:1/api/v1/auth/login"));
        // An exception_ptr keeps the concrete type of what it holds, and that type is what the
        // classifier decides on.
        std::exception_ptr error;
        switch (kind) {
        case 0:
            error = std::make_exception_ptr(ApiException(QStringLiteral("HTTP 500: x"), 500));
            break;
        case 1:
            error = std::make_exception_ptr(HttpClientException(HttpClientException::Kind::Socket, "refused", url));
            break;
        case 2:
            error = std::make_exception_ptr(HttpClientException(HttpClientException::Kind::Tls, "handshake", url));
            break;
        case 3:
            error = std::make_exception_ptr(HttpClientException(HttpClientException::Kind::Timeout, "late", url));
            break;
        case 4:
            error = std::make_exception_ptr(HttpClientException(HttpClientException::Kind::Other, "odd", url));
            break;
        case 5:
            error = std::make_exception_ptr(ResponseFormatException(QStringLiteral("not json")));
            break;
        case 6:
            error = std::make_exception_ptr(ResponseTypeException(QStringLiteral("wrong")));
            break;
        default:
            error = std::make_exception_ptr(std::runtime_error("bug"));
            break;
        }
        // Must be set before the call. Qt Test fails the row if the announced message never
        // appears, so each row also proves that the failure is logged under the label passed in.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^\\[account\\] login failed: ")));
        QCOMPARE(AccountProvider::classifyTransportError(error, QStringLiteral("login")), code);
    }

    void timeoutMessage()
    {
        QCOMPARE(UserAgentClient::timeoutMessage(15s),
                 QStringLiteral("request timed out after 15s — check network / DNS"));
        // Shorter times stay in seconds with a fraction, 250 ms as 0.25s, and whole seconds are
        // shown without decimals.
        QCOMPARE(UserAgentClient::timeoutMessage(250ms),
                 QStringLiteral("request timed out after 0.25s — check network / DNS"));
    }

    void googleSignInIsUnsupportedOnDesktop()
    {
        GoogleSignInHelper desktop(QStringLiteral("windows"), false, QStringLiteral("client-id"));
        QVERIFY(!desktop.isSupportedPlatform());
        try {
            // The failure travels through the task and is thrown here by the wait. The line after
            // it is reached only if the sign-in wrongly succeeds.
            AwaitTask::run(desktop.signIn());
            QFAIL("sign-in should fail");
        } catch (const UnsupportedOperationException &error) {
            QCOMPARE(error.message(), QStringLiteral("Google sign-in is not available on windows"));
        }
        // A missing client id does not make the platform unsupported. The two causes stay apart:
        // only signIn() fails, with a message that names the setting.
        GoogleSignInHelper unconfigured(QStringLiteral("android"), true, QString());
        QVERIFY(unconfigured.isSupportedPlatform());
        try {
            AwaitTask::run(unconfigured.signIn());
            QFAIL("sign-in should fail");
        } catch (const UnsupportedOperationException &error) {
            QCOMPARE(error.message(), QStringLiteral("HALVEX_GOOGLE_OAUTH_CLIENT_ID not configured"));
        }
    }
};

// Runs with a QCoreApplication and no GUI. The moc include below is needed because a class with
// Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestAccountRecords)
#include "tst_account_records.moc"
