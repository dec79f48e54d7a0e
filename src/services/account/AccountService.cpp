// SPDX-License-Identifier: MIT
#include "AccountService.h"

#include "ApiException.h"
#include "AuthException.h"
#include "JsonFields.h"
#include "OrderedJsonObject.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

using Headers = AccountService::Headers;
using StatusCheck = AccountService::StatusCheck;
using Clock = AccountService::Clock;

// These method names are file-local constants passed by reference to exchange(), which copies them
// before any coroutine suspends.
const QByteArray Post = QByteArrayLiteral("POST");
const QByteArray Get = QByteArrayLiteral("GET");
const QByteArray Delete = QByteArrayLiteral("DELETE");

// Chooses the exception type thrown by statusCodes(): Auth gives AuthException, Api gives
// ApiException. Callers catch by type, so changing it for an endpoint changes which handler sees
// the failure.
enum class Raise { Auth, Api };

// Maps statuses to codes in the order given; other statuses pass on.
StatusCheck statusCodes(Raise raise, QList<std::pair<int, QString>> codes)
{
    // The list is captured by copy because the check runs only when the response arrives, long
    // after the operation that built it has returned. With {401, "invalid_credentials"} and
    // Raise::Auth, a 401 throws AuthException("invalid_credentials", 401), while a 500 falls
    // through to ensureOk().
    return [raise, codes](const HttpResponse &response) {
        for (const auto &[status, code] : codes) {
            if (response.status != status)
                continue;
            if (raise == Raise::Auth)
                throw AuthException(code, status);
            throw ApiException(code, status);
        }
    };
}

// Written by hand rather than with statusCodes() because 400 leads to two different codes,
// depending on the body. Other failing statuses return normally here and are left to ensureOk().
void checkRegisterStatus(const HttpResponse &response)
{
    if (response.status == 409)
        throw AuthException(QStringLiteral("email_taken"), 409);
    if (response.status == 400) {
        // The body is lowercased first, so "Password too short" gives "weak_password" whatever its
        // capitals. A 400 that does not mention a password gives "invalid_input".
        const bool aboutPassword = response.bodyText().toLower().contains(QLatin1String("password"));
        throw AuthException(aboutPassword ? QStringLiteral("weak_password") : QStringLiteral("invalid_input"), 400);
    }
    if (response.status == 403)
        throw AuthException(QStringLiteral("device_limit_reached"), 403);
}

// Parameters are taken by value in this and the following coroutines: they then live in the
// coroutine frame, whereas a reference would dangle once the non-coroutine caller has returned.
// Awaiting the task also rethrows any exception of the exchange, so decoding is never reached
// after a failed request.
QCoro::Task<QJsonObject> objectOf(QCoro::Task<HttpResponse> pending, StatusCheck check)
{
    const HttpResponse response = co_await pending;
    // Operations without statuses of their own pass {}, and calling an empty std::function would
    // throw std::bad_function_call. The check must stay ahead of ensureOk(), which would otherwise
    // turn a mapped 409 into the generic "HTTP 409: ..." error.
    if (check)
        check(response);
    AccountService::ensureOk(response);
    co_return JsonFields::decodeObject(response.body);
}

// The counterpart of objectOf() for operations that return nothing. The body of a successful
// response is not decoded, so an empty one, as with a 204, is fine.
QCoro::Task<void> noResult(QCoro::Task<HttpResponse> pending, StatusCheck check)
{
    const HttpResponse response = co_await pending;
    if (check)
        check(response);
    AccountService::ensureOk(response);
}

QCoro::Task<Session> sessionOf(QCoro::Task<QJsonObject> pending, Clock clock)
{
    const QJsonObject json = co_await pending;
    // The clock is read after the response has arrived, not when the request was made, so time
    // spent waiting on the network does not enter the time given to Session.
    co_return Session::fromJson(json, clock());
}

QCoro::Task<PassphraseSignupResult> signupOf(QCoro::Task<QJsonObject> pending, Clock clock)
{
    const QJsonObject json = co_await pending;
    // Reads the clock on arrival, as sessionOf() does, but yields the signup record instead of a
    // plain Session.
    co_return PassphraseSignupResult::fromJson(json, clock());
}

QCoro::Task<QrLoginStart> qrStartOf(QCoro::Task<QJsonObject> pending)
{
    const QJsonObject json = co_await pending;
    co_return QrLoginStart::fromJson(json);
}

// Works on the raw response because 401 and 410 are normal outcomes of a poll. Going through
// objectOf() would throw for them before they could become Rejected and Expired.
QCoro::Task<QrLoginPoll> qrPollOf(QCoro::Task<HttpResponse> pending, Clock clock)
{
    const HttpResponse response = co_await pending;
    QrLoginPoll poll;
    switch (response.status) {
    case 200:
        poll.status = QrLoginPoll::Status::Approved;
        // Only an approved poll carries a session, so only this case decodes the body. Other
        // outcomes leave poll.session as constructed.
        poll.session = Session::fromJson(JsonFields::decodeObject(response.body), clock());
        co_return poll;
    case 202:
        // The poll is returned as constructed, with neither status nor session set, so the default
        // status of QrLoginPoll has to be the one for waiting.
        co_return poll;
    case 401:
        poll.status = QrLoginPoll::Status::Rejected;
        co_return poll;
    case 410:
        poll.status = QrLoginPoll::Status::Expired;
        co_return poll;
    default:
        // Separates unexpected successes from real errors: a 204 passes and yields the untouched
        // poll, while a 500 throws ApiException and ends the poll with an error.
        AccountService::ensureOk(response);
        co_return poll; // any other success still means "keep waiting"
    }
}

QCoro::Task<WebHandoff> handoffOf(QCoro::Task<QJsonObject> pending)
{
    const QJsonObject json = co_await pending;
    co_return WebHandoff::fromJson(json);
}

// A missing "passphrase" field is not treated as a failure, because the field is read as optional.
// Bad statuses have already thrown in objectOf().
QCoro::Task<QString> passphraseOf(QCoro::Task<QJsonObject> pending)
{
    const QJsonObject json = co_await pending;
    co_return JsonFields::optionalString(json, QStringLiteral("passphrase"));
}

QCoro::Task<MeResponse> meOf(QCoro::Task<QJsonObject> pending)
{
    const QJsonObject json = co_await pending;
    co_return MeResponse::fromJson(json);
}

// The response is awaited but its status is never examined, so a 500 ends just like a 200.
// Awaiting inside the try block is what matters: exceptions from the exchange are stored in the
// task and surface at co_await.
QCoro::Task<void> swallowFailures(QCoro::Task<HttpResponse> pending)
{
    try {
        co_await pending;
    } catch (...) {
        // Signing out never depends on the server.
    }
}

// QJsonObject sorts its keys, so this suits the one-field bodies it is used for here. Bodies with
// several fields go through ordered() instead.
QByteArray jsonText(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Inserts the fields in the order they are listed at the call, and takes string values only. The
// result can still be extended, which the sign-in operations use to merge in the device identity.
OrderedJsonObject ordered(std::initializer_list<std::pair<QString, QString>> fields)
{
    OrderedJsonObject json;
    for (const auto &[key, value] : fields)
        json.insert(key, value);
    return json;
}

} // namespace

std::shared_ptr<AccountService> AccountService::create(const QString &baseUrl, const QString &deviceLabel, Clock clock,
                                                       std::chrono::milliseconds headerLimit)
{
    // Uses new because the constructor is private and std::make_shared could not reach it.
    // Ownership by shared_ptr is required: shared_from_this() throws std::bad_weak_ptr on an
    // object that has no such owner.
    return std::shared_ptr<AccountService>(new AccountService(baseUrl, deviceLabel, std::move(clock), headerLimit));
}

AccountService::AccountService(const QString &baseUrl, const QString &deviceLabel, Clock clock,
                               std::chrono::milliseconds headerLimit)
    : m_baseUrl(baseUrl), m_deviceLabel(deviceLabel), m_clock(std::move(clock)),
      m_client(std::make_unique<UserAgentClient>(headerLimit))
{
}

QString AccountService::apiLanguage(const QString &languageCode)
{
    static const QStringList sent{QStringLiteral("ru"), QStringLiteral("en"), QStringLiteral("zh"),
                                  QStringLiteral("fa")};
    const QString code = languageCode.toLower();
    return sent.contains(code) ? code : QString();
}

// Content-Type is included even for GET and DELETE requests without a body, since all
// authenticated operations share this list. Callers get their own copy and may append to it, as
// getConfig() does.
Headers AccountService::authHeaders(const QString &accessToken)
{
    return {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")},
            {QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + accessToken.toUtf8()}};
}

Headers AccountService::jsonHeaders()
{
    return {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
}

// Redirects and 304 count as failures here, so an operation that expects such a status must handle
// it before calling this.
void AccountService::ensureOk(const HttpResponse &response)
{
    if (response.status >= 200 && response.status <= 299)
        return;
    // The status is filled in before the body on purpose. arg() replaces the lowest-numbered
    // marker left in the string, so inserting the body first would let a "%1" inside it be taken
    // for a place to fill.
    throw ApiException(QStringLiteral("HTTP %1: %2").arg(response.status).arg(response.bodyText()), response.status);
}

QString AccountService::encodeComponent(const QString &value)
{
    // toPercentEncoding() leaves only letters, digits and "-", ".", "_", "~" as they are: "a/b?c"
    // becomes "a%2Fb%3Fc". Its output is plain ASCII, which makes fromLatin1() lossless. Encode
    // single values only, since the separators of a whole path would be escaped too.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QCoro::Task<HttpResponse> AccountService::exchange(const QByteArray &method, const QString &pathAndQuery,
                                                   const Headers &headers, const QByteArray &body,
                                                   std::chrono::milliseconds deadline)
{
    return exchangeKeepingAlive(method, pathAndQuery, headers, body, deadline, {});
}

QCoro::Task<HttpResponse> AccountService::exchangeKeepingAlive(QByteArray method, QString pathAndQuery, Headers headers,
                                                               QByteArray body, std::chrono::milliseconds deadline,
                                                               std::chrono::milliseconds headerLimit)
{
    const std::shared_ptr<AccountService> keepAlive = shared_from_this();
    HttpRequest request;
    request.method = method;
    request.url = QUrl(m_baseUrl + pathAndQuery);
    request.headers = headers;
    request.body = body;
    request.deadline = deadline;
    request.headerLimit = headerLimit;
    co_return co_await m_client->send(request);
}

// The common chain of sign-in operations: exchange() sends, objectOf() checks and decodes,
// sessionOf() builds the Session. It is not a coroutine, so check and m_clock are copied into the
// inner coroutines before it returns, and the reference parameters need not outlive the call.
QCoro::Task<Session> AccountService::signIn(const QString &path, const QByteArray &body, const StatusCheck &check)
{
    return sessionOf(objectOf(exchange(Post, path, jsonHeaders(), body), check), m_clock);
}

// The body is serialised before the request starts, so identity and the strings are needed only
// until this returns. Errors do not surface here but when the returned task is awaited.
QCoro::Task<Session> AccountService::login(const DeviceIdentity &identity, const QString &email,
                                           const QString &language, const QString &password)
{
    OrderedJsonObject body = ordered({{QStringLiteral("email"), email},
                                      {QStringLiteral("password"), password},
                                      {QStringLiteral("device_label"), m_deviceLabel},
                                      {QStringLiteral("language"), apiLanguage(language)}});
    // Adds the device identity after the operation's own fields, so the server can tie the new
    // session to this device.
    body.merge(identity.toJson());
    return signIn(QStringLiteral("/v1/auth/login"), body.toJson(),
                  statusCodes(Raise::Auth, {{401, QStringLiteral("invalid_credentials")},
                                            {403, QStringLiteral("device_limit_reached")}}));
}

QCoro::Task<Session> AccountService::registerAccount(const DeviceIdentity &identity, const QString &email,
                                                     const QString &language, const QString &password)
{
    OrderedJsonObject body = ordered({{QStringLiteral("email"), email},
                                      {QStringLiteral("password"), password},
                                      {QStringLiteral("device_label"), m_deviceLabel},
                                      {QStringLiteral("language"), apiLanguage(language)},
                                      {QStringLiteral("referral_code"), QString()}});
    body.merge(identity.toJson());
    // checkRegisterStatus is a plain function converted to a StatusCheck, and it does the work
    // that statusCodes() does for the other sign-ins.
    return signIn(QStringLiteral("/v1/auth/register"), body.toJson(), checkRegisterStatus);
}

// Follows the same steps as signIn() but cannot use it, because the result is a
// PassphraseSignupResult. Only 403 has a code here; a 400, for example, surfaces as ApiException
// with the response text.
QCoro::Task<PassphraseSignupResult> AccountService::passphraseSignup(const DeviceIdentity &identity,
                                                                     const QString &language)
{
    OrderedJsonObject body = ordered({{QStringLiteral("passphrase"), QString()},
                                      {QStringLiteral("device_label"), m_deviceLabel},
                                      {QStringLiteral("language"), apiLanguage(language)},
                                      {QStringLiteral("referral_code"), QString()}});
    body.merge(identity.toJson());
    auto response = objectOf(exchange(Post, QStringLiteral("/v1/auth/passphrase/signup"), jsonHeaders(), body.toJson()),
                             statusCodes(Raise::Auth, {{403, QStringLiteral("device_limit_reached")}}));
    return signupOf(std::move(response), m_clock);
}

// Maps 401 and 403 to the same codes as login(), so a caller can handle both ways of signing in
// alike.
QCoro::Task<Session> AccountService::passphraseLogin(const QString &accountNumber, const DeviceIdentity &identity,
                                                     const QString &language, const QString &passphrase)
{
    OrderedJsonObject body = ordered({{QStringLiteral("account_number"), accountNumber},
                                      {QStringLiteral("passphrase"), passphrase},
                                      {QStringLiteral("device_label"), m_deviceLabel},
                                      {QStringLiteral("language"), apiLanguage(language)}});
    body.merge(identity.toJson());
    return signIn(QStringLiteral("/v1/auth/passphrase/login"), body.toJson(),
                  statusCodes(Raise::Auth, {{401, QStringLiteral("invalid_credentials")},
                                            {403, QStringLiteral("device_limit_reached")}}));
}

// Besides the usual sign-in codes, a 503 is mapped too. It arrives as AuthException, whereas a 503
// from login() would be an ApiException.
QCoro::Task<Session> AccountService::oauthGoogle(const DeviceIdentity &identity, const QString &idToken,
                                                 const QString &language)
{
    OrderedJsonObject body = ordered({{QStringLiteral("id_token"), idToken},
                                      {QStringLiteral("device_label"), m_deviceLabel},
                                      {QStringLiteral("language"), apiLanguage(language)},
                                      {QStringLiteral("referral_code"), QString()}});
    body.merge(identity.toJson());
    return signIn(QStringLiteral("/v1/auth/oauth/google"), body.toJson(),
                  statusCodes(Raise::Auth, {{401, QStringLiteral("invalid_credentials")},
                                            {403, QStringLiteral("device_limit_reached")},
                                            {503, QStringLiteral("google_signin_unavailable")}}));
}

// Sends the device label but no device identity. Its codes arrive as ApiException, so a handler
// for AuthException alone would miss them.
QCoro::Task<QrLoginStart> AccountService::qrStart()
{
    const QByteArray body = ordered({{QStringLiteral("device_label"), m_deviceLabel}}).toJson();
    return qrStartOf(objectOf(exchange(Post, QStringLiteral("/v1/auth/qr/start"), jsonHeaders(), body),
                              statusCodes(Raise::Api, {{429, QStringLiteral("qr_start_rate_limited")},
                                                       {404, QStringLiteral("qr_not_supported")}})));
}

// Makes a single request; repeating it while the login is pending is up to the caller. The raw
// exchange goes to qrPollOf(), which needs to see the 401 and 410.
QCoro::Task<QrLoginPoll> AccountService::qrPoll(const QString &nonce)
{
    const QString path = QStringLiteral("/v1/auth/qr/poll?nonce=") + encodeComponent(nonce);
    return qrPollOf(exchange(Get, path, jsonHeaders()), m_clock);
}

// Sends the deviceLabel argument, not m_deviceLabel, so the caller decides which device is named.
// An expired nonce throws "qr_nonce_expired" here, whereas qrPoll() reports the same 410 as a
// status.
QCoro::Task<void> AccountService::qrApprove(const QString &accessToken, const QString &deviceLabel,
                                            const QString &nonce)
{
    const QByteArray body =
        ordered({{QStringLiteral("nonce"), nonce}, {QStringLiteral("device_label"), deviceLabel}}).toJson();
    return noResult(exchange(Post, QStringLiteral("/v1/auth/qr/approve"), authHeaders(accessToken), body),
                    statusCodes(Raise::Api, {{409, QStringLiteral("qr_nonce_used")},
                                             {410, QStringLiteral("qr_nonce_expired")},
                                             {429, QStringLiteral("qr_approve_rate_limited")}}));
}

// Has no codes of its own: any status outside 200-299 gives the generic ApiException.
QCoro::Task<WebHandoff> AccountService::createWebHandoff(const QString &accessToken, const QString &returnTo)
{
    const QByteArray body = jsonText({{QStringLiteral("return_to"), returnTo}});
    return handoffOf(
        objectOf(exchange(Post, QStringLiteral("/v1/auth/web-handoff"), authHeaders(accessToken), body), {}));
}

QCoro::Task<void> AccountService::attachEmail(const QString &accessToken, const QString &email, const QString &password)
{
    const QByteArray body =
        ordered({{QStringLiteral("email"), email}, {QStringLiteral("password"), password}}).toJson();
    return noResult(exchange(Post, QStringLiteral("/v1/me/auth/email"), authHeaders(accessToken), body),
                    statusCodes(Raise::Api, {{409, QStringLiteral("email_taken")}}));
}

// A 409 becomes "last_auth_method", the same code as in detachPassphrase(), so both refusals can
// share one handler.
QCoro::Task<void> AccountService::detachEmail(const QString &accessToken)
{
    return noResult(exchange(Delete, QStringLiteral("/v1/me/auth/email"), authHeaders(accessToken)),
                    statusCodes(Raise::Api, {{409, QStringLiteral("last_auth_method")}}));
}

QCoro::Task<QString> AccountService::attachPassphrase(const QString &accessToken)
{
    const QByteArray body = jsonText({{QStringLiteral("passphrase"), QString()}});
    return passphraseOf(
        objectOf(exchange(Post, QStringLiteral("/v1/me/auth/passphrase"), authHeaders(accessToken), body), {}));
}

QCoro::Task<void> AccountService::detachPassphrase(const QString &accessToken)
{
    return noResult(exchange(Delete, QStringLiteral("/v1/me/auth/passphrase"), authHeaders(accessToken)),
                    statusCodes(Raise::Api, {{409, QStringLiteral("last_auth_method")}}));
}

QCoro::Task<Session> AccountService::refresh(const QString &refreshToken)
{
    const QByteArray body = jsonText({{QStringLiteral("refresh_token"), refreshToken}});
    auto answer = exchangeKeepingAlive(Post, QStringLiteral("/v1/auth/refresh"), jsonHeaders(), body, m_refreshLimit,
                                       m_refreshLimit);
    return sessionOf(objectOf(std::move(answer), statusCodes(Raise::Auth, {{401, QStringLiteral("refresh_rejected")}})),
                     m_clock);
}

QCoro::Task<void> AccountService::logout(const QString &refreshToken, std::chrono::milliseconds limit)
{
    const QByteArray body = jsonText({{QStringLiteral("refresh_token"), refreshToken}});
    // The limit becomes the deadline of the exchange; no other operation in this file sets one.
    // When it runs out, the resulting failure is swallowed like the rest, so a caller awaiting
    // logout() just continues.
    return swallowFailures(exchange(Post, QStringLiteral("/v1/auth/logout"), jsonHeaders(), body, limit));
}

QCoro::Task<MeResponse> AccountService::getMe(const QString &accessToken)
{
    return meOf(objectOf(exchange(Get, QStringLiteral("/v1/me"), authHeaders(accessToken)), {}));
}
