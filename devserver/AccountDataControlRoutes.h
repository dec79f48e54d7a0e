// SPDX-License-Identifier: MIT
#pragma once

#include "RouteContext.h"

#include <httplib.h>

// Test control of what the devices, sessions and usage endpoints answer:
// an account's device list, its sessions besides the signed-in ones, and
// scripted usage figures.
class AccountDataControlRoutes
{
public:
    explicit AccountDataControlRoutes(RouteContext &context);
    void registerOn(httplib::Server &server);

private:
    void setDevices(const httplib::Request &req, httplib::Response &res);
    void setSessions(const httplib::Request &req, httplib::Response &res);
    void setUsage(const httplib::Request &req, httplib::Response &res);

    RouteContext &m_context;
};
