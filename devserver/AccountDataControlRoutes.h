// SPDX-License-Identifier: MIT
#pragma once

#include "BodyReader.h"
#include "RouteContext.h"

#include <httplib.h>

// Test control of what the devices, sessions and usage endpoints answer:
// an account's device list, its sessions besides the signed-in ones, and
// scripted usage figures.
class AccountDataControlRoutes {
public:
    explicit AccountDataControlRoutes(RouteContext &context);
    void registerOn(httplib::Server &server);

private:
    void setDevices(httplib::Response &res, BodyReader &reader);
    void setSessions(httplib::Response &res, BodyReader &reader);
    void setUsage(httplib::Response &res, BodyReader &reader);

    RouteContext &m_context;
};
