// SPDX-License-Identifier: MIT
#pragma once

#include "BodyReader.h"
#include "RouteContext.h"

#include <httplib.h>

struct Principal;

// The signed-in account itself: its profile, its sign-in methods (attach and
// detach, never the last one) and the one-time link into the web cabinet.
class ProfileRoutes {
public:
    explicit ProfileRoutes(RouteContext &context);
    void registerOn(httplib::Server &server);

private:
    void me(httplib::Response &res, const Principal &principal);
    void webHandoff(httplib::Response &res, BodyReader &body, const Principal &principal);
    void attachEmail(httplib::Response &res, BodyReader &body, const Principal &principal);
    void detachEmail(httplib::Response &res, const Principal &principal);
    void attachPassphrase(httplib::Response &res, BodyReader &body, const Principal &principal);
    void detachPassphrase(httplib::Response &res, const Principal &principal);

    RouteContext &m_context;
};
