// SPDX-License-Identifier: MIT
#include "DeviceRoutes.h"

#include "AuthGuard.h"
#include "HttpJson.h"
#include "SessionTokens.h"
#include "StateStore.h"
#include "StreamHub.h"
#include "TimeText.h"

#include <algorithm>

DeviceRoutes::DeviceRoutes(RouteContext &context) : m_context(context) { }

// The handlers capture this object, so it has to live as long as the server can call them.
void DeviceRoutes::registerOn(httplib::Server &server)
{
    AuthGuard &auth = m_context.auth;
    server.Get("/api/v1/me/devices",
               auth.wrap([this](const auto &, auto &res, const Principal &p) { listDevices(res, p); }));
    // The group takes exactly one path segment, which the handler reads back as match 1.
    server.Delete(R"(/api/v1/me/devices/([^/]+))",
                  auth.wrap([this](const auto &req, auto &res, const Principal &p) { deleteDevice(req, res, p); }));
    server.Get("/api/v1/me/sessions",
               auth.wrap([this](const auto &, auto &res, const Principal &p) { listSessions(res, p); }));
    server.Delete(R"(/api/v1/me/sessions/([^/]+))",
                  auth.wrap([this](const auto &req, auto &res, const Principal &p) { revokeSession(req, res, p); }));
}

void DeviceRoutes::listDevices(httplib::Response &res, const Principal &principal)
{
    // The rows are built inside the callback because the account and device pointers refer to the
    // store's own state and must not leave it.
    const QJsonArray devices = m_context.store.access([&](ServerState &state) {
        QJsonArray out;
        // An account that no longer exists gives an empty list with status 200, not an error.
        const Account *account = state.accountById(principal.accountId);
        if (!account)
            return out;
        // Sorting pointers avoids copying the records and leaves their stored order alone.
        std::vector<const Device *> sorted;
        for (const Device &device : account->devices)
            sorted.push_back(&device);
        // Latest seen first; devices with equal times keep their stored order.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Device *a, const Device *b) { return a->lastSeen > b->lastSeen; });
        for (const Device *device : sorted) {
            out.append(QJsonObject{{"id", device->id},
                                   {"name", device->name},
                                   {"platform", device->platform},
                                   {"last_seen", TimeText::json(device->lastSeen)},
                                   {"created_at", TimeText::json(device->createdAt)}});
        }
        return out;
    });
    HttpJson::reply(res, 200, {{"devices", devices}});
}

// Removing a record frees a place under the limit that DeviceRegistry::admit() checks. The
// account's sessions are not touched here.
void DeviceRoutes::deleteDevice(const httplib::Request &req, httplib::Response &res, const Principal &principal)
{
    const QString id = HttpJson::pathMatch(req, 1);
    const bool removed = m_context.store.update([&](ServerState &state) {
        Account *account = state.accountById(principal.accountId);
        if (!account)
            return false;
        // The search stays within the caller's own account, so another account's device id removes
        // nothing and ends in the same 404 as an unknown one.
        return std::erase_if(account->devices, [&](const Device &device) { return device.id == id; }) > 0;
    });
    if (!removed) {
        HttpJson::error(res, 404, QStringLiteral("not_found"), QStringLiteral("No such device"));
        return;
    }
    HttpJson::noContent(res);
}

void DeviceRoutes::listSessions(httplib::Response &res, const Principal &principal)
{
    const QJsonArray sessions = m_context.store.access([&](ServerState &state) {
        // Sessions are keyed by their own id, not by account, so finding the caller's takes a pass
        // over all of them.
        std::vector<const Session *> mine;
        for (const auto &[id, session] : state.sessions) {
            if (session.accountId == principal.accountId)
                mine.push_back(&session);
        }
        // Most recently active first; a session never used since it was
        // opened counts from its opening.
        const auto activeAt = [](const Session *s) { return s->lastUsedAt.isValid() ? s->lastUsedAt : s->createdAt; };
        // A session opened at 10:00 and not used since sorts ahead of one last used at 09:00.
        std::stable_sort(mine.begin(), mine.end(),
                         [&](const Session *a, const Session *b) { return activeAt(a) > activeAt(b); });
        QJsonArray out;
        for (const Session *session : mine) {
            // "current" marks the session that made this request, so a client can tell its own row
            // from the others.
            QJsonObject row{{"id", session->id},
                            {"device_label", session->deviceLabel},
                            {"ip_address", session->ipAddress},
                            {"user_agent", session->userAgent},
                            {"created_at", TimeText::json(session->createdAt)},
                            {"expires_at", TimeText::json(session->expiresAt)},
                            {"current", session->id == principal.sessionId}};
            // The key is left out for an unused session, so readers must expect it to be absent.
            if (session->lastUsedAt.isValid())
                row.insert("last_used_at", TimeText::json(session->lastUsedAt));
            out.append(row);
        }
        return out;
    });
    HttpJson::reply(res, 200, {{"sessions", sessions}});
}

// The caller may name its own current session; nothing here excludes it.
void DeviceRoutes::revokeSession(const httplib::Request &req, httplib::Response &res, const Principal &principal)
{
    const QString id = HttpJson::pathMatch(req, 1);
    const bool revoked = m_context.store.update([&](ServerState &state) {
        const auto it = state.sessions.find(id);
        // Another account's session is answered like an unknown one, so the reply does not reveal
        // that the id exists.
        if (it == state.sessions.end() || it->second.accountId != principal.accountId)
            return false;
        SessionTokens::revoke(state, id);
        return true;
    });
    if (!revoked) {
        HttpJson::error(res, 404, QStringLiteral("not_found"), QStringLiteral("No such session"));
        return;
    }
    // Comes after the revocation and outside the store callback, so the streams are closed once
    // the state already shows the session as revoked.
    m_context.streams.dropSessions({id});
    HttpJson::noContent(res);
}
