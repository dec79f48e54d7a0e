// SPDX-License-Identifier: MIT
#pragma once

#include "RouteContext.h"

#include <httplib.h>

// The few web pages the client opens in a browser: the web hand-off (a
// one-time code that lands on a page of the cabinet) and placeholder pages
// for the cabinet, sign-up and download links.
class WebPages {
public:
    explicit WebPages(RouteContext &context);
    void registerOn(httplib::Server &server);

private:
    void handoff(const httplib::Request &req, httplib::Response &res);
    static void page(const httplib::Request &req, httplib::Response &res);

    RouteContext &m_context;
};
