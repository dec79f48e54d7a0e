// SPDX-License-Identifier: MIT
#pragma once

#include "RouteContext.h"

#include <httplib.h>

struct Principal;

// The account's configuration with its entity tag, the server-sent event
// stream that announces its changes, and the public location catalogue.
class ConfigRoutes {
public:
    explicit ConfigRoutes(RouteContext &context);
    void registerOn(httplib::Server &server);

private:
    void config(const httplib::Request &req, httplib::Response &res, const Principal &principal);
    void stream(httplib::Response &res, const Principal &principal);
    void locations(httplib::Response &res);

    RouteContext &m_context;
};
