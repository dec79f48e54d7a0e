// SPDX-License-Identifier: MIT
#pragma once

#include "BodyReader.h"
#include "RouteContext.h"
#include "ServerState.h"

#include <httplib.h>

// The test-control requests of an account's plan: its trial, its
// subscriptions, payments and referrals, and the promo codes on offer.
// Times are given relative to the server's clock, in (fractional) days.
// Present only with --test-control, beside TestControlRoutes.
class BillingControlRoutes {
public:
    explicit BillingControlRoutes(RouteContext &context);
    void registerOn(httplib::Server &server);

private:
    void changeBilling(httplib::Response &res, BodyReader &body);
    void putPromoCode(httplib::Response &res, BodyReader &body);

    RouteContext &m_context;
};
