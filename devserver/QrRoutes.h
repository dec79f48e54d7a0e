// SPDX-License-Identifier: MIT
#pragma once

#include "BodyReader.h"
#include "RouteContext.h"

#include <httplib.h>

// Sign-in by QR code: a signed-out device starts a nonce and polls it; a
// signed-in device approves it; the next poll hands the new device a session
// of the approving account. Nonces expire and serve one sign-in only.
class QrRoutes {
public:
    explicit QrRoutes(RouteContext &context);
    void registerOn(httplib::Server &server);

private:
    void start(const httplib::Request &req, httplib::Response &res, BodyReader &body);
    void poll(const httplib::Request &req, httplib::Response &res);
    void approve(httplib::Response &res, BodyReader &body, const struct Principal &principal);

    RouteContext &m_context;
};
