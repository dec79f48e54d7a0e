// SPDX-License-Identifier: MIT
#pragma once

#include <httplib.h>

#include <QString>

#include <functional>
#include <optional>

class Clock;
class StateStore;

// The signed-in caller of an authenticated request.
struct Principal {
    QString accountId;
    QString sessionId;
};

// Bearer-token check in front of every authenticated endpoint.
class AuthGuard {
public:
    using AuthedHandler = std::function<void(const httplib::Request &, httplib::Response &, const Principal &)>;

    AuthGuard(StateStore &store, Clock &clock);

    // The caller, or none after answering 401.
    std::optional<Principal> require(const httplib::Request &req, httplib::Response &res) const;
    // A handler that runs `handler` only for an authenticated caller.
    httplib::Server::Handler wrap(AuthedHandler handler) const;

private:
    StateStore &m_store;
    Clock &m_clock;
};
