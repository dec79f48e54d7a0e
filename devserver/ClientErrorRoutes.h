// SPDX-License-Identifier: MIT
#pragma once

#include "BodyReader.h"
#include "RouteContext.h"

#include <httplib.h>

struct Principal;

// Reports of failed connection attempts that clients send; kept (the newest
// few hundred) for test control to read.
class ClientErrorRoutes {
public:
    explicit ClientErrorRoutes(RouteContext &context);
    void registerOn(httplib::Server &server);

private:
    void receive(const httplib::Request &req, httplib::Response &res, BodyReader &body, const Principal &principal);

    RouteContext &m_context;
};
