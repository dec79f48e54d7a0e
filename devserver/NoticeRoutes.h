// SPDX-License-Identifier: MIT
#pragma once

#include "RouteContext.h"

#include <httplib.h>

struct Principal;

// Server announcements per language with per-account dismissals, and the
// public update endpoint.
class NoticeRoutes {
public:
    explicit NoticeRoutes(RouteContext &context);
    void registerOn(httplib::Server &server);

private:
    void announcements(const httplib::Request &req, httplib::Response &res, const Principal &principal);
    void dismiss(const httplib::Request &req, httplib::Response &res, const Principal &principal);
    void latestUpdate(const httplib::Request &req, httplib::Response &res);

    RouteContext &m_context;
};
