// SPDX-License-Identifier: MIT
#pragma once

#include "Records.h"
#include "BodyReader.h"
#include "RouteContext.h"

#include <httplib.h>

struct Principal;

// The account's personal routing rules ("/v1/me/policy"). A saved change
// reaches the configuration's policy fields and its event stream.
class PolicyRoutes {
public:
    explicit PolicyRoutes(RouteContext &context);
    void registerOn(httplib::Server &server);

    static QJsonObject policyJson(const PolicyPref &policy);
    // Empty when the overlay is acceptable; otherwise what is wrong with it.
    static QString overlayProblem(const QJsonArray &overlay);

private:
    void get(httplib::Response &res, const Principal &principal);
    void put(httplib::Response &res, BodyReader &body, const Principal &principal);

    RouteContext &m_context;
};
