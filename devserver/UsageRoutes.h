// SPDX-License-Identifier: MIT
#pragma once

#include "RouteContext.h"

#include <httplib.h>

struct Principal;

// Traffic figures of the account: totals with a series, and per server. The
// figures are drawn deterministically from the account's usage seed, so they
// stay the same between calls; a fresh account has none.
class UsageRoutes {
public:
    static constexpr qint64 FreeQuotaBytes = 10LL * 1024 * 1024 * 1024;

    explicit UsageRoutes(RouteContext &context);
    void registerOn(httplib::Server &server);

private:
    void usage(const httplib::Request &req, httplib::Response &res, const Principal &principal);
    void byNode(const httplib::Request &req, httplib::Response &res, const Principal &principal);

    RouteContext &m_context;
};
