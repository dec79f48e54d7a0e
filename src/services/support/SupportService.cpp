// SPDX-License-Identifier: MIT
#include "SupportService.h"

#include "SupportHttpError.h"
#include "SupportNotLoggedIn.h"
#include "services/account/AccountProvider.h"
#include "services/account/ApiException.h"
#include "services/account/JsonFields.h"
#include "services/core/WorkerCall.h"
#include "util/TextFileTail.h"
#include "util/TextLines.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <stdexcept>

namespace {

constexpr int SubjectTextLimit = 80;
constexpr int SubjectLimit = 200;

// Runs inside the call handed to withAccess, so a 401 has its own exception type there and can
// lead to a renewed token. Any status from 200 to 299 passes.
void checkStatus(const HttpResponse &response)
{
    if (response.status == 401)
        throw ApiException(QStringLiteral("unauthorized"), 401);
    if (response.status < 200 || response.status > 299)
        throw SupportHttpError(response.status);
}

HttpRequest request(const QByteArray &method, const QUrl &url, const QString &accessToken, const QByteArray &body,
                    std::chrono::milliseconds limit)
{
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.headers = {{QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + accessToken.toUtf8()}};
    if (!body.isEmpty())
        request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    request.body = body;
    request.deadline = limit;
    return request;
}

// Parameters are taken by value, so the coroutine's frame owns them while it is suspended; only
// the client is a reference and must outlive the exchange. The response goes out through the
// shared pointer because the call type returns nothing, and it is stored before the status check
// can throw.
QCoro::Task<void> exchange(UserAgentClient &client, HttpRequest request, std::shared_ptr<HttpResponse> out)
{
    *out = co_await client.send(request);
    checkStatus(*out);
}

} // namespace

std::shared_ptr<SupportService> SupportService::create(AccountProvider &account, QString coreLogPath,
                                                       std::chrono::milliseconds limit)
{
    // Deleted from the event loop: the last holder may let go from inside a
    // reply's completion.
    return std::shared_ptr<SupportService>(new SupportService(account, std::move(coreLogPath), limit),
                                           [](SupportService *service) { service->deleteLater(); });
}

SupportService::SupportService(AccountProvider &account, QString coreLogPath, std::chrono::milliseconds limit)
    : m_account(&account), m_coreLogPath(std::move(coreLogPath)), m_limit(limit), m_client(limit)
{
}

// The account pointer turns null once the account holder is destroyed, so it is tested first. The
// public requests check this before they reach authorized(), which uses the pointer unchecked.
bool SupportService::ready() const
{
    return m_account && m_account->hasService() && m_account->signedIn();
}

QCoro::Task<HttpResponse> SupportService::authorized(QByteArray method, QString pathAndQuery, QByteArray body)
{
    // Holds the service, and with it m_client, until the exchange ends, because the lambda below
    // captures the client by reference.
    const std::shared_ptr<SupportService> keepAlive = shared_from_this();
    const QUrl url(m_account->serverUrlText() + pathAndQuery);
    const std::chrono::milliseconds limit = m_limit;
    UserAgentClient &client = m_client;
    // Shared between this frame and each run of the call. If withAccess repeats the call after a
    // 401, the second answer overwrites the first, and the last one is returned.
    auto response = std::make_shared<HttpResponse>();
    // The lambda is not a coroutine itself: it builds the request with the token of this attempt
    // and passes everything on to exchange(). The running coroutine therefore does not depend on
    // the lambda's captures staying alive.
    AccountProvider::Authorized<void> call = [&client, method, url, body, limit, response](AccountService &,
                                                                                           QString accessToken) {
        return exchange(client, request(method, url, accessToken, body, limit), response);
    };
    co_await m_account->withAccess(std::move(call));
    co_return *response;
}

QCoro::Task<QList<SupportTicketSummary>> SupportService::listMyTickets()
{
    if (!ready())
        throw SupportNotLoggedIn();
    const HttpResponse response =
        co_await authorized(QByteArrayLiteral("GET"), QStringLiteral("/v1/support/tickets?status=all"), {});
    co_return SupportTicketSummary::listFromJson(JsonFields::decodeObject(response.body));
}

QCoro::Task<SupportTicketThread> SupportService::getTicket(QString id)
{
    if (!ready())
        throw SupportNotLoggedIn();
    const HttpResponse response = co_await authorized(
        QByteArrayLiteral("GET"), QStringLiteral("/v1/support/tickets/") + AccountService::encodeComponent(id), {});
    co_return SupportTicketThread::fromJson(JsonFields::decodeObject(response.body));
}

QCoro::Task<void> SupportService::postMessage(QString id, QString body)
{
    if (!ready())
        throw SupportNotLoggedIn();
    OrderedJsonObject json;
    json.insert(QStringLiteral("body"), body);
    co_await authorized(QByteArrayLiteral("POST"),
                        QStringLiteral("/v1/support/tickets/") + AccountService::encodeComponent(id)
                            + QStringLiteral("/messages"),
                        json.toJson());
}

QCoro::Task<qint64> SupportService::getUnreadCount()
{
    // Unlike the other reads, being signed out is no error here: it simply means nothing is
    // unread.
    if (!ready())
        co_return 0;
    const HttpResponse response =
        co_await authorized(QByteArrayLiteral("GET"), QStringLiteral("/v1/support/unread-count"), {});
    co_return JsonFields::optionalInteger(JsonFields::decodeObject(response.body), QStringLiteral("count"));
}

QCoro::Task<SupportSubmitResult> SupportService::submitTicket(bool anonymous, bool attachLogs, SupportContext context,
                                                              QString body, SupportType type)
{
    return submit(anonymous, attachLogs, std::move(context), std::move(body), type);
}

QCoro::Task<SupportSubmitResult> SupportService::submit(bool anonymous, bool attachLogs, SupportContext context,
                                                        QString body, SupportType type)
{
    if (!ready())
        co_return SupportSubmitResult{};
    // Reading the log suspends before authorized() takes its own reference, so the service has to
    // be held from here on.
    const std::shared_ptr<SupportService> keepAlive = shared_from_this();
    std::optional<QString> logs;
    if (attachLogs)
        logs = co_await desktopLogTail();
    // The logs stay empty both when they were not asked for and when they could not be read; the
    // ticket is sent either way.
    const QByteArray payload = payloadFor(anonymous, context, body, type, logs);
    try {
        const HttpResponse response =
            co_await authorized(QByteArrayLiteral("POST"), QStringLiteral("/v1/support/tickets"), payload);
        // Reaching this line means a 2xx status, so the ticket counts as sent even when the answer
        // yields no number.
        co_return SupportSubmitResult{true, SupportSubmitResult::numberFromAnswer(response.body)};
    } catch (...) {
        // A refused status, a failed renewal or a network error that throws all end as the default
        // result, with ok false and no number.
        co_return SupportSubmitResult{};
    }
}

QString SupportService::subjectFor(SupportType type, const QString &body)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QString prefix = supportSubjectPrefix(type);
    QString text = body.trimmed();
    // Line breaks and tabs count as blanks too, so a body of several lines gives a one-line
    // subject: "No\n\n  connection" becomes "No connection".
    text.replace(blanks, QStringLiteral(" "));
    // Sizes count UTF-16 units. A 100-unit text keeps its first 80; with a 10-unit prefix and the
    // space, the subject is 91 long.
    if (text.size() > SubjectTextLimit)
        text.truncate(SubjectTextLimit);
    QString subject = text.isEmpty() ? prefix + QStringLiteral(" support request") : prefix + QLatin1Char(' ') + text;
    // Takes effect only for a long prefix: 80 units of text and one space leave 119 for the prefix
    // before the subject passes 200.
    if (subject.size() > SubjectLimit)
        subject.truncate(SubjectLimit);
    return subject;
}

QByteArray SupportService::payloadFor(bool anonymous, const SupportContext &context, const QString &body,
                                      SupportType type, const std::optional<QString> &logs)
{
    OrderedJsonObject payload;
    payload.insert(QStringLiteral("subject"), subjectFor(type, body));
    payload.insert(QStringLiteral("category"), supportCategory(type));
    // The body goes in whole and unfolded; only the subject is shortened.
    payload.insert(QStringLiteral("body"), body);
    if (anonymous)
        payload.insert(QStringLiteral("anonymous"), true);
    // Used only to learn whether there is anything to send; the text itself comes from
    // context.toJson().
    const QList<std::pair<QString, QString>> contextMap = context.toMap();
    QByteArray text = payload.toJson();
    // The context keeps its own key order, so it is written by hand.
    if (!contextMap.isEmpty()) {
        // Drops the closing brace so another member can follow, and the next line puts it back.
        // The leading comma is valid because subject, category and body always come first. This
        // relies on toJson() ending exactly with the brace.
        text.chop(1);
        text += ",\"context\":" + context.toJson().toJson() + '}';
    }
    if (logs && !logs->isEmpty()) {
        OrderedJsonObject logsField;
        logsField.insert(QStringLiteral("logs"), *logs);
        // Serialized as an object of its own so that quotes and line breaks in the log are escaped
        // by the same writer.
        const QByteArray logsText = logsField.toJson();
        text.chop(1);
        // For logs "x", logsText is {"logs":"x"}. Skipping its first brace leaves "logs":"x"},
        // which also supplies the closing brace removed above.
        text += ',' + logsText.mid(1);
    }
    return text;
}

std::optional<QString> SupportService::readLogTail(const QString &path, int lines)
{
    const TextFileTail::Outcome end = TextFileTail::read(path);
    if (!end.exists || end.error)
        return std::nullopt;
    // A stray byte (a line cut by a crash) must not cost the whole
    // attachment: it reads as U+FFFD.
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decode(end.bytes);
    // The tail is split only after decoding, and a file with fewer lines than asked for is not an
    // error.
    return TextLines::last(TextLines::split(text), lines).join(QLatin1Char('\n'));
}

QCoro::Task<std::optional<QString>> SupportService::desktopLogTail()
{
    // The worker's function gets its own copy of the path, so it touches no member of the service
    // from another thread.
    const QString path = m_coreLogPath;
    std::function<QString()> read = [path]() -> QString {
        const std::optional<QString> tail = readLogTail(path);
        // The worker's function returns a plain QString, so a missing tail travels as an
        // exception, which the catch below turns back into none.
        if (!tail)
            throw std::runtime_error("no log tail");
        return *tail;
    };
    try {
        const QString tail = co_await WorkerCall::run<QString>(std::move(read));
        co_return tail;
    } catch (...) {
        co_return std::nullopt;
    }
}
