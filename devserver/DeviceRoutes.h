// SPDX-License-Identifier: MIT
#pragma once

#include "RouteContext.h"

#include <httplib.h>

struct Principal;

// The account's registered devices and its signed-in sessions, each listed
// and removable.
class DeviceRoutes {
public:
    explicit DeviceRoutes(RouteContext &context);
    void registerOn(httplib::Server &server);

private:
    void listDevices(httplib::Response &res, const Principal &principal);
    void deleteDevice(const httplib::Request &req, httplib::Response &res, const Principal &principal);
    void listSessions(httplib::Response &res, const Principal &principal);
    void revokeSession(const httplib::Request &req, httplib::Response &res, const Principal &principal);

    RouteContext &m_context;
};
