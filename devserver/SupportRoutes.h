// SPDX-License-Identifier: MIT
#pragma once

#include "BodyReader.h"
#include "RouteContext.h"

#include <httplib.h>

#include <QJsonObject>

struct Principal;
struct Ticket;
struct TicketMessage;

// Support tickets: the account's list, a thread, replies, new tickets with
// their diagnostic context and logs, and the unread count. Operators answer
// through test control.
class SupportRoutes {
public:
    static constexpr int MaxBodyLength = 20000;
    static constexpr int MaxLogsLength = 1024 * 1024;

    explicit SupportRoutes(RouteContext &context);
    void registerOn(httplib::Server &server);

    static QJsonObject summaryJson(const Ticket &ticket);
    static QJsonObject messageJson(const TicketMessage &message);

private:
    void list(const httplib::Request &req, httplib::Response &res, const Principal &principal);
    void thread(const httplib::Request &req, httplib::Response &res, const Principal &principal);
    void reply(const httplib::Request &req, httplib::Response &res, BodyReader &body, const Principal &principal);
    void create(httplib::Response &res, BodyReader &body, const Principal &principal);
    void unreadCount(httplib::Response &res, const Principal &principal);

    RouteContext &m_context;
};
