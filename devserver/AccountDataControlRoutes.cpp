// SPDX-License-Identifier: MIT
#include "AccountDataControlRoutes.h"

#include "Clock.h"
#include "HttpJson.h"
#include "JsonRoute.h"
#include "Secrets.h"
#include "StateStore.h"
#include "TestControlRoutes.h"
#include "TimeText.h"

#include <set>

namespace {

// A time given as an ISO-8601 text, or as "<key>_seconds_ago" relative to
// the server's clock; invalid when neither is there.
QDateTime timeOf(const QJsonObject &json, const QString &key, const QDateTime &now)
{
    const QJsonValue ago = json.value(key + QStringLiteral("_seconds_ago"));
    if (ago.isDouble())
        return now.addSecs(static_cast<qint64>(ago.toDouble()));
    return TimeText::parse(json.value(key));
}

} // namespace

AccountDataControlRoutes::AccountDataControlRoutes(RouteContext &context) : m_context(context) { }

void AccountDataControlRoutes::registerOn(httplib::Server &server)
{
    server.Post("/__control/accounts/devices", JsonRoute::bind(this, &AccountDataControlRoutes::setDevices));
    server.Post("/__control/accounts/sessions", JsonRoute::bind(this, &AccountDataControlRoutes::setSessions));
    server.Post("/__control/accounts/usage", JsonRoute::bind(this, &AccountDataControlRoutes::setUsage));
}

// Replaces the whole device list rather than merging into it: a missing or empty "devices" array
// leaves the account with no devices. The new list is built before the store is touched, and the
// device limit is not applied to it.
void AccountDataControlRoutes::setDevices(httplib::Response &res, BodyReader &reader)
{
    const QJsonObject &body = reader.json();
    const QDateTime now = m_context.clock.now();
    std::vector<Device> devices;
    const QJsonArray deviceArray = body.value(QLatin1String("devices")).toArray();
    // An entry that is not an object reads as an empty one, so it still yields a device, with a
    // random id and the defaults below.
    for (const QJsonValue &value : deviceArray) {
        const QJsonObject json = value.toObject();
        Device device;
        // An id that is missing or not a string is replaced by a random one. The same value then
        // serves as the client's device id.
        device.id = json.value(QLatin1String("id")).toString(Secrets::randomId(QStringLiteral("dev_")));
        device.clientDeviceId = device.id;
        device.name = json.value(QLatin1String("name")).toString();
        device.platform = json.value(QLatin1String("platform")).toString(QStringLiteral("windows"));
        device.hwIdKind = QStringLiteral("machine_guid");
        device.lastSeen = timeOf(json, QStringLiteral("last_seen"), now);
        device.createdAt = timeOf(json, QStringLiteral("created_at"), now);
        // The order of these two fallbacks matters, as the creation time falls back on the already
        // settled last-seen time. With neither given both become now; with only last_seen given,
        // the device counts as created at that moment.
        if (!device.lastSeen.isValid())
            device.lastSeen = now;
        if (!device.createdAt.isValid())
            device.createdAt = device.lastSeen;
        devices.push_back(device);
    }
    // The account pointer is used only inside the callback. An unknown account returns false
    // before anything is changed, and the 404 is sent once the callback is done.
    const bool found = m_context.store.update([&](ServerState &state) {
        Account *account = TestControlRoutes::resolveAccount(state, body.value(QLatin1String("account")).toString());
        if (!account)
            return false;
        account->devices = devices;
        return true;
    });
    if (!found) {
        HttpJson::error(res, 404, QStringLiteral("unknown_account"));
        return;
    }
    HttpJson::noContent(res);
}

// Swaps the account's listed sessions in a single update: first it drops those without a live
// access token, then it adds the ones from the body. An empty or missing "sessions" array
// therefore only clears.
void AccountDataControlRoutes::setSessions(httplib::Response &res, BodyReader &reader)
{
    const QJsonObject &body = reader.json();
    const QDateTime now = m_context.clock.now();
    const QJsonArray listed = body.value(QLatin1String("sessions")).toArray();
    const bool found = m_context.store.update([&](ServerState &state) {
        Account *account = TestControlRoutes::resolveAccount(state, body.value(QLatin1String("account")).toString());
        if (!account)
            return false;
        // Sessions a client is signed in with (a live access token) stay.
        std::set<QString> live;
        // This collects the live sessions of all accounts; the loop below narrows the removal to
        // this account. A session whose access tokens have all expired is removed, even if its
        // refresh token would still be valid.
        for (const auto &[hash, grant] : state.accessTokens) {
            if (grant.expiresAt > now)
                live.insert(grant.sessionId);
        }
        // Erasing invalidates the iterator, so the loop continues from the one erase returns and
        // advances by itself only when it keeps an entry.
        for (auto it = state.sessions.begin(); it != state.sessions.end();) {
            if (it->second.accountId == account->id && !live.count(it->first))
                it = state.sessions.erase(it);
            else
                ++it;
        }
        for (const QJsonValue &value : listed) {
            const QJsonObject json = value.toObject();
            Session session;
            session.id = json.value(QLatin1String("id")).toString(Secrets::randomId(QStringLiteral("ses_")));
            session.accountId = account->id;
            // Nobody holds its refresh token: it can only be listed and ended.
            session.refreshHash = Secrets::sha256Hex(Secrets::randomToken());
            session.deviceLabel = json.value(QLatin1String("device_label")).toString();
            session.ipAddress = json.value(QLatin1String("ip_address")).toString();
            session.userAgent = json.value(QLatin1String("user_agent")).toString();
            session.createdAt = timeOf(json, QStringLiteral("created_at"), now);
            if (!session.createdAt.isValid())
                session.createdAt = now;
            // Unlike the creation time, this one has no fallback and stays invalid when the body
            // gives none.
            session.lastUsedAt = timeOf(json, QStringLiteral("last_used_at"), now);
            // The lifetime runs from now and not from created_at, so a session listed as created
            // long ago is still unexpired.
            session.expiresAt = now.addSecs(state.settings.refreshTtlSeconds);
            // Sessions are keyed by id: of two entries with the same id the later one stays, and
            // an entry with the id of a kept live session overwrites that session.
            state.sessions[session.id] = session;
        }
        return true;
    });
    if (!found) {
        HttpJson::error(res, 404, QStringLiteral("unknown_account"));
        return;
    }
    HttpJson::noContent(res);
}

// Stores the scripted figures on the account in place of any earlier script. Only an object under
// "usage" and an array under "rows" are taken over; other types are dropped without an error. A
// body with neither stores an empty script, which wipes the previous one.
void AccountDataControlRoutes::setUsage(httplib::Response &res, BodyReader &reader)
{
    const QJsonObject &body = reader.json();
    QJsonObject script;
    if (body.value(QLatin1String("usage")).isObject())
        script.insert("usage", body.value(QLatin1String("usage")));
    if (body.value(QLatin1String("rows")).isArray())
        script.insert("rows", body.value(QLatin1String("rows")));
    const bool found = m_context.store.update([&](ServerState &state) {
        Account *account = TestControlRoutes::resolveAccount(state, body.value(QLatin1String("account")).toString());
        if (!account)
            return false;
        account->usageScript = script;
        return true;
    });
    if (!found) {
        HttpJson::error(res, 404, QStringLiteral("unknown_account"));
        return;
    }
    HttpJson::noContent(res);
}
