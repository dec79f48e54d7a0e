// SPDX-License-Identifier: MIT
#pragma once

#include "ClientConfigBlob.h"
#include "DeviceSession.h"
#include "HttpResponse.h"
#include "LocationCountry.h"
#include "LocationSelection.h"
#include "MeResponse.h"
#include "PassphraseSignupResult.h"
#include "QrLoginPoll.h"
#include "QrLoginStart.h"
#include "Session.h"
#include "TunnelDevice.h"
#include "UsageByNode.h"
#include "UsageReport.h"
#include "UserAgentClient.h"
#include "WebHandoff.h"
#include "services/billing/PaymentRecord.h"
#include "services/billing/PromoRedemption.h"
#include "services/billing/ReferralsInfo.h"
#include "services/billing/SubscriptionInfo.h"
#include "services/device/DeviceIdentity.h"
#include "services/policy/PersonalRule.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>

#include <functional>
#include <memory>
#include <optional>

class ConfigEventStream;

// The REST client of the account server: one operation per endpoint, each
// with the endpoint's method, path, headers and body, its own statuses
// turned into codes (AuthException on sign-in and refresh endpoints,
// ApiException elsewhere) before ensureOk(), and its result record.
// It keeps no token: authenticated operations take the access token first.
//
// Always held by shared_ptr (create()): a running operation keeps its
// service alive, so replacing the service never cuts requests short.
class AccountService : public std::enable_shared_from_this<AccountService> {
public:
    using Clock = std::function<QDateTime()>;
    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    // Throws the endpoint's own exception for the statuses it maps.
    using StatusCheck = std::function<void(const HttpResponse &)>;

    // baseUrl: the API base URL without a trailing slash. deviceLabel: the
    // host's label sent in sign-in bodies ("Windows"). clock: the local time
    // from which session expiries are counted.
    static std::shared_ptr<AccountService> create(
        const QString &baseUrl, const QString &deviceLabel, Clock clock,
        std::chrono::milliseconds headerLimit = UserAgentClient::DefaultHeaderLimit);

    QString baseUrl() const { return m_baseUrl; }
    QString deviceLabel() const { return m_deviceLabel; }
    UserAgentClient &client() { return *m_client; }
    // How long a session renewal waits for its answer, headers and body.
    std::chrono::milliseconds refreshLimit() const { return m_refreshLimit; }
    void setRefreshLimit(std::chrono::milliseconds limit) { m_refreshLimit = limit; }

    // "ru", "en", "zh" or "fa" for those UI languages, "" for any other.
    static QString apiLanguage(const QString &languageCode);
    // The headers of every authenticated request.
    static Headers authHeaders(const QString &accessToken);
    // The one header of unauthenticated requests that carry JSON.
    static Headers jsonHeaders();
    // Passes statuses 200-299; otherwise ApiException "HTTP <status>: <body>".
    static void ensureOk(const HttpResponse &response);
    // A value put into a URL path or query, percent-encoded as one segment.
    static QString encodeComponent(const QString &value);

    // Sign-in (AuthException codes in the order tested).
    QCoro::Task<Session> login(const DeviceIdentity &identity, const QString &email, const QString &language,
                               const QString &password);
    QCoro::Task<Session> registerAccount(const DeviceIdentity &identity, const QString &email, const QString &language,
                                         const QString &password);
    QCoro::Task<PassphraseSignupResult> passphraseSignup(const DeviceIdentity &identity, const QString &language);
    QCoro::Task<Session> passphraseLogin(const QString &accountNumber, const DeviceIdentity &identity,
                                         const QString &language, const QString &passphrase);
    QCoro::Task<Session> oauthGoogle(const DeviceIdentity &identity, const QString &idToken, const QString &language);

    // QR sign-in.
    QCoro::Task<QrLoginStart> qrStart();
    QCoro::Task<QrLoginPoll> qrPoll(const QString &nonce);
    QCoro::Task<void> qrApprove(const QString &accessToken, const QString &deviceLabel, const QString &nonce);

    QCoro::Task<WebHandoff> createWebHandoff(const QString &accessToken, const QString &returnTo);

    // Sign-in methods of the signed-in account.
    QCoro::Task<void> attachEmail(const QString &accessToken, const QString &email, const QString &password);
    QCoro::Task<void> detachEmail(const QString &accessToken);
    // The new passphrase, "" when the response names none.
    QCoro::Task<QString> attachPassphrase(const QString &accessToken);
    QCoro::Task<void> detachPassphrase(const QString &accessToken);

    // Session and profile.
    QCoro::Task<Session> refresh(const QString &refreshToken);
    // Never fails. A positive limit abandons the request after that long.
    QCoro::Task<void> logout(const QString &refreshToken, std::chrono::milliseconds limit = {});
    QCoro::Task<MeResponse> getMe(const QString &accessToken);

    // Configuration, its event stream and the location catalogue.
    // The configuration for the chosen location; "If-None-Match" only with
    // an entity tag, and a 304 gives no configuration and the tag sent.
    QCoro::Task<ClientConfigBlob> getConfig(const QString &accessToken, const LocationSelection &location,
                                            const std::optional<QString> &etag);
    // Not yet sent: the request goes out when the stream is listened to.
    std::unique_ptr<ConfigEventStream> streamConfigEvents(const QString &accessToken);
    // Unauthenticated; strict typing of the whole catalogue.
    QCoro::Task<QList<LocationCountry>> getLocations();

    // The account's routing preferences, "/v1/me/policy": GET gives the
    // decoded object; PUT stores "override_profile", "disabled" and the
    // overlay, in that order. Both ensureOk().
    QCoro::Task<QJsonObject> getPolicy(const QString &accessToken);
    QCoro::Task<void> updatePolicy(const QString &accessToken, bool disabled, const QList<PersonalRule> &overlay,
                                   const QString &overrideProfile);

    // Billing, referrals and promo codes (AccountServiceBilling.cpp).
    // The subscription chosen from the account's list; none without one.
    QCoro::Task<std::optional<SubscriptionInfo>> getSubscription(const QString &accessToken);
    QCoro::Task<QList<PaymentRecord>> listPayments(const QString &accessToken);
    QCoro::Task<ReferralsInfo> getReferrals(const QString &accessToken);
    // ApiException "promo_invalid" (400), "promo_not_found" (404),
    // "promo_already_used" (409), "promo_unavailable" (410).
    QCoro::Task<PromoRedemption> redeemPromo(const QString &accessToken, const QString &code);

    // Devices, sessions and usage (AccountServiceDevices.cpp), all
    // ensureOk(). Lists keep the server's order; "devices", "sessions" and
    // "rows" absent or null give an empty list. Ids and the period are
    // percent-encoded.
    QCoro::Task<QList<TunnelDevice>> listDevices(const QString &accessToken);
    QCoro::Task<void> deleteDevice(const QString &accessToken, const QString &id);
    QCoro::Task<QList<DeviceSession>> listSessions(const QString &accessToken);
    QCoro::Task<void> revokeSession(const QString &accessToken, const QString &id);
    QCoro::Task<UsageReport> getUsage(const QString &accessToken, const QString &period);
    QCoro::Task<QList<UsageByNode>> getUsageByNode(const QString &accessToken, const QString &period);

    // The raw exchange every operation uses: "<baseUrl><pathAndQuery>".
    QCoro::Task<HttpResponse> exchange(const QByteArray &method, const QString &pathAndQuery, const Headers &headers,
                                       const QByteArray &body = {}, std::chrono::milliseconds deadline = {});

private:
    AccountService(const QString &baseUrl, const QString &deviceLabel, Clock clock,
                   std::chrono::milliseconds headerLimit);

    QCoro::Task<HttpResponse> exchangeKeepingAlive(QByteArray method, QString pathAndQuery, Headers headers,
                                                   QByteArray body, std::chrono::milliseconds deadline,
                                                   std::chrono::milliseconds headerLimit);
    QCoro::Task<Session> signIn(const QString &path, const QByteArray &body, const StatusCheck &check);

    QString m_baseUrl;
    QString m_deviceLabel;
    Clock m_clock;
    std::unique_ptr<UserAgentClient> m_client;
    std::chrono::milliseconds m_refreshLimit = UserAgentClient::DefaultRenewalLimit;
};
