// SPDX-License-Identifier: MIT
#include "ConfigRoutes.h"

#include "AccountConfig.h"
#include "AuthGuard.h"
#include "HttpJson.h"
#include "LocationCatalog.h"
#include "StateStore.h"
#include "StreamHub.h"

#include <chrono>
#include <memory>
#include <string>

namespace {

using SteadyClock = std::chrono::steady_clock;
// How long one call of the stream writer waits for an event; also how soon a
// stopping server or a dropped stream is noticed.
constexpr auto WaitSlice = std::chrono::milliseconds(200);

// Builds one server-sent event; the blank line at its end is what makes a client dispatch it. The
// data is written as a single "data:" line, so it must not contain line breaks.
std::string eventText(const StreamEvent &event)
{
    return "event: " + event.name.toStdString() + "\ndata: " + event.data.toStdString() + "\n\n";
}

} // namespace

ConfigRoutes::ConfigRoutes(RouteContext &context) : m_context(context) { }

void ConfigRoutes::registerOn(httplib::Server &server)
{
    AuthGuard &auth = m_context.auth;
    server.Get("/api/v1/me/config",
               auth.wrap([this](const auto &req, auto &res, const Principal &p) { config(req, res, p); }));
    server.Get("/api/v1/me/config/stream",
               auth.wrap([this](const auto &, auto &res, const Principal &p) { stream(res, p); }));
    // Registered without the auth guard, so the catalogue can be read without signing in.
    server.Get("/api/v1/locations", [this](const auto &, auto &res) { locations(res); });
}

void ConfigRoutes::config(const httplib::Request &req, httplib::Response &res, const Principal &principal)
{
    const LocationQuery query{HttpJson::param(req, "country"),    HttpJson::param(req, "city"),
                              HttpJson::param(req, "server_id"),  HttpJson::param(req, "entry_country"),
                              HttpJson::param(req, "entry_city"), HttpJson::param(req, "entry_server_id")};
    const std::optional<QJsonObject> config =
        m_context.store.access([&](ServerState &state) -> std::optional<QJsonObject> {
            const Account *account = state.accountById(principal.accountId);
            if (!account)
                return std::nullopt;
            return AccountConfig::build(*account, m_context.catalog, query);
        });
    if (!config) {
        HttpJson::error(res, 401, QStringLiteral("unauthorized"));
        return;
    }
    const QString tag = AccountConfig::entityTag(*config);
    res.set_header("ETag", tag.toStdString());
    res.set_header("Cache-Control", "private, no-cache");
    if (AccountConfig::ifNoneMatchHits(req.get_header_value("If-None-Match"), tag)) {
        res.status = 304;
        return;
    }
    HttpJson::reply(res, 200, *config);
}

void ConfigRoutes::stream(httplib::Response &res, const Principal &principal)
{
    const int heartbeatMs = m_context.store.access([](ServerState &state) { return state.settings.streamHeartbeatMs; });
    StreamHub &hub = m_context.streams;
    const std::shared_ptr<StreamSubscription> subscription = hub.open(principal.accountId, principal.sessionId);

    struct WriterState {
        bool greeted = false;
        SteadyClock::time_point lastWrite;
    };
    auto writer = std::make_shared<WriterState>();
    const auto heartbeat = std::chrono::milliseconds(std::max(heartbeatMs, 50));

    res.status = 200;
    res.set_header("Cache-Control", "no-cache");
    res.set_header("X-Accel-Buffering", "no");
    res.set_chunked_content_provider(
        "text/event-stream",
        [subscription, writer, heartbeat](size_t, httplib::DataSink &sink) {
            const auto write = [&](const std::string &text) {
                writer->lastWrite = SteadyClock::now();
                return sink.write(text.data(), text.size());
            };
            if (!writer->greeted) {
                writer->greeted = true;
                return write(": connected\n\n");
            }
            StreamEvent event;
            switch (subscription->waitNext(WaitSlice, event)) {
            case StreamSubscription::Next::Event:
                return write(eventText(event));
            case StreamSubscription::Next::Ended:
                sink.done();
                return true;
            case StreamSubscription::Next::Aborted:
                return false;
            case StreamSubscription::Next::Idle:
                break;
            }
            if (SteadyClock::now() - writer->lastWrite >= heartbeat)
                return write(": ping\n\n");
            return true;
        },
        [&hub, subscription](bool) { hub.close(subscription); });
}

void ConfigRoutes::locations(httplib::Response &res)
{
    HttpJson::reply(res, 200, m_context.catalog.toJson());
}
