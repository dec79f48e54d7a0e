// SPDX-License-Identifier: MIT
#pragma once

#include "BodyReader.h"
#include "RouteContext.h"
#include "ServerState.h"

#include <httplib.h>

// The control API under "/__control" that integration tests use to script
// the server: forced statuses and delays, request counters, the clock,
// token and nonce lifetimes, configuration changes, event streams, operator
// replies, releases and announcements, and a reset to the seeded state.
// Present only when the server runs with --test-control.
class TestControlRoutes {
public:
    explicit TestControlRoutes(RouteContext &context);
    void registerOn(httplib::Server &server);

    // The account with that id, e-mail or account number.
    static Account *resolveAccount(ServerState &state, const QString &key);

private:
    void addFault(httplib::Response &res, BodyReader &body);
    void clearFaults(const httplib::Request &req, httplib::Response &res);
    void settings(httplib::Response &res, BodyReader &body);
    void advanceClock(httplib::Response &res, BodyReader &body);
    void accounts(httplib::Response &res);
    void changeConfig(httplib::Response &res, BodyReader &body);
    void dropStreams(httplib::Response &res, BodyReader &body);
    void rejectQr(httplib::Response &res, BodyReader &body);
    void tickets(httplib::Response &res);
    void operatorReply(const httplib::Request &req, httplib::Response &res, BodyReader &body);
    void clientErrors(httplib::Response &res);
    void clearClientErrors(httplib::Response &res);
    void setRelease(const httplib::Request &req, httplib::Response &res, BodyReader &body);
    void putAnnouncement(httplib::Response &res, BodyReader &body);
    void deleteAnnouncement(const httplib::Request &req, httplib::Response &res);
    void holdings(httplib::Response &res);
    void reset(httplib::Response &res);

    static QJsonObject settingsJson(const RuntimeSettings &settings);

    RouteContext &m_context;
};
