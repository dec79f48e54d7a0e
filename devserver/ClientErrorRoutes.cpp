// SPDX-License-Identifier: MIT
#include "ClientErrorRoutes.h"

#include "AuthGuard.h"
#include "BodyReader.h"
#include "Clock.h"
#include "HttpJson.h"
#include "JsonRoute.h"
#include "Secrets.h"
#include "StateStore.h"

namespace {

// Takes a client's error report, cuts it down to known keys and bounded lengths, and keeps it in a
// capped queue in the server state. The guarded handler validates the whole body before it builds
// the record, so a rejected report stores nothing. Longer field values are shortened to this many
// characters, not refused.
constexpr int MaxFieldLength = 4000;

} // namespace

ClientErrorRoutes::ClientErrorRoutes(RouteContext &context) : m_context(context) { }

void ClientErrorRoutes::registerOn(httplib::Server &server)
{
    server.Post("/api/v1/support/client-errors", JsonRoute::bind(m_context.auth, this, &ClientErrorRoutes::receive));
}

void ClientErrorRoutes::receive(const httplib::Request &req, httplib::Response &res, BodyReader &body,
                                const Principal &principal)
{
    QJsonObject report;
    for (const char *key : {"message", "server_addr", "sni", "client_version", "platform"}) {
        const QString value = body.string(key, qstrcmp(key, "message") == 0);
        if (body.has(key))
            report.insert(QLatin1String(key), value.left(MaxFieldLength));
    }
    if (body.rejectIfInvalid(res))
        return;

    ClientErrorReport received;
    received.id = Secrets::randomId(QStringLiteral("cer_"));
    received.accountId = principal.accountId;
    received.receivedAt = m_context.clock.now();
    received.userAgent = HttpJson::header(req, "User-Agent").left(300);
    received.report = report;
    m_context.store.update([&](ServerState &state) {
        state.clientErrors.push_back(received);
        while (state.clientErrors.size() > ServerState::MaxClientErrors)
            state.clientErrors.pop_front();
    });
    HttpJson::reply(res, 202, {{"id", received.id}});
}
