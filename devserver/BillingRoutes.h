// SPDX-License-Identifier: MIT
#pragma once

#include "BodyReader.h"
#include "RouteContext.h"

#include <httplib.h>

// Serves an account's billing requests over HTTP: registerOn() binds the private handlers behind
// the auth guard, which supplies their Principal. The RouteContext is held by reference and must
// outlive this object.
struct Principal;

// Subscriptions, payments, referrals and promo codes of the account.
class BillingRoutes {
public:
    explicit BillingRoutes(RouteContext &context);
    void registerOn(httplib::Server &server);

private:
    void subscriptions(httplib::Response &res, const Principal &principal);
    void payments(httplib::Response &res, const Principal &principal);
    void referrals(httplib::Response &res, const Principal &principal);
    void redeemPromo(httplib::Response &res, BodyReader &body, const Principal &principal);

    RouteContext &m_context;
};
