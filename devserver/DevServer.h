// SPDX-License-Identifier: MIT
#pragma once

#include "AuthGuard.h"
#include "Clock.h"
#include "FaultInjector.h"
#include "LocationCatalog.h"
#include "NodeAcceptors.h"
#include "PasswordHasher.h"
#include "RouteContext.h"
#include "ServerOptions.h"
#include "StateStore.h"
#include "StreamHub.h"

#include <httplib.h>

#include <atomic>
#include <memory>
#include <vector>

// The account server emulator: loads or seeds the state, opens the node
// listeners, binds the HTTP server on loopback and wires the route groups.
class DevServer {
public:
    explicit DevServer(ServerOptions options);
    ~DevServer();

    // Everything up to a bound socket; false with a reason on failure.
    bool start(QString *error);
    int port() const { return m_port; }
    QString origin() const;
    // Serves until stop(); blocks the calling thread.
    bool run();
    // Ends the streams and the server; safe from any thread.
    void stop();

private:
    bool loadOrSeed(QString *error);
    void installHooks();
    void registerRoutes();

    ServerOptions m_options;
    Clock m_clock;
    PasswordHasher m_hasher;
    StateStore m_store;
    StreamHub m_streams;
    FaultInjector m_faults;
    LocationCatalog m_catalog;
    NodeAcceptors m_nodes;
    AuthGuard m_auth;
    httplib::Server m_server;
    std::unique_ptr<RouteContext> m_context;
    std::vector<std::shared_ptr<void>> m_routeGroups;
    int m_port = 0;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_listenEnded{false};
};
