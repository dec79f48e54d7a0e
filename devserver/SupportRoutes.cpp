// SPDX-License-Identifier: MIT
#include "SupportRoutes.h"

#include "AuthGuard.h"
#include "BodyReader.h"
#include "Clock.h"
#include "HttpJson.h"
#include "JsonRoute.h"
#include "Secrets.h"
#include "StateStore.h"
#include "TimeText.h"

#include <algorithm>

namespace {

// Serves an account's support tickets: listing, reading, replying, opening and counting unread
// messages. The handlers get a Principal, whose accountId limits what they touch. They check their
// input, then work on the shared ServerState in a single StateStore call: access() for reads,
// update() where the state file must follow. What the reply needs leaves that call as JSON or a
// copy, because pointers into the state are good only while the lock is held.
const QStringList &categories()
{
    static const QStringList list{QStringLiteral("connection"), QStringLiteral("billing"), QStringLiteral("other")};
    return list;
}

const QStringList &statuses()
{
    static const QStringList list{QStringLiteral("open"), QStringLiteral("pending"), QStringLiteral("resolved"),
                                  QStringLiteral("closed")};
    return list;
}

// The braces fill TicketMessage by position, so the order of its fields matters here. The last one
// is readByUser, which unreadCount() looks at.
TicketMessage newMessage(const QString &authorType, const QString &body, const QDateTime &now, bool read)
{
    return {Secrets::randomId(QStringLiteral("msg_")), authorType, body, now, read};
}

void notFound(httplib::Response &res)
{
    HttpJson::error(res, 404, QStringLiteral("not_found"), QStringLiteral("No such ticket"));
}

} // namespace

SupportRoutes::SupportRoutes(RouteContext &context) : m_context(context) { }

void SupportRoutes::registerOn(httplib::Server &server)
{
    AuthGuard &auth = m_context.auth;
    server.Get("/api/v1/support/tickets",
               auth.wrap([this](const auto &req, auto &res, const Principal &p) { list(req, res, p); }));
    server.Post("/api/v1/support/tickets", JsonRoute::bind(auth, this, &SupportRoutes::create));
    server.Get("/api/v1/support/unread-count",
               auth.wrap([this](const auto &, auto &res, const Principal &p) { unreadCount(res, p); }));
    // [^/]+ takes one path segment as match 1, the ticket id. It can't hold a slash, so a path
    // ending in /messages doesn't land here.
    server.Get(R"(/api/v1/support/tickets/([^/]+))",
               auth.wrap([this](const auto &req, auto &res, const Principal &p) { thread(req, res, p); }));
    server.Post(R"(/api/v1/support/tickets/([^/]+)/messages)", JsonRoute::bind(auth, this, &SupportRoutes::reply));
}

// Shared with the operator's list in test control, which adds the anonymous flag, context and logs
// itself.
QJsonObject SupportRoutes::summaryJson(const Ticket &ticket)
{
    return {{"id", ticket.id},
            {"number", ticket.number},
            {"subject", ticket.subject},
            {"status", ticket.status},
            {"channel", ticket.channel},
            {"category", ticket.category},
            {"created_at", TimeText::json(ticket.createdAt)},
            {"updated_at", TimeText::json(ticket.updatedAt)}};
}

QJsonObject SupportRoutes::messageJson(const TicketMessage &message)
{
    return {{"id", message.id},
            {"author_type", message.authorType},
            {"body", message.body},
            {"created_at", TimeText::json(message.createdAt)}};
}

void SupportRoutes::list(const httplib::Request &req, httplib::Response &res, const Principal &principal)
{
    const QString status = HttpJson::param(req, "status");
    // No filter and "all" both mean every status. The comparison is case-sensitive, so "Open"
    // gives a 400 and not an empty list.
    if (!status.isEmpty() && status != QLatin1String("all") && !statuses().contains(status)) {
        HttpJson::error(res, 400, QStringLiteral("invalid_input"), QStringLiteral("unknown status filter"));
        return;
    }
    const QJsonArray tickets = m_context.store.access([&](ServerState &state) {
        // Pointers avoid copying tickets with their logs while sorting; the JSON must be finished
        // before the lambda returns.
        std::vector<const Ticket *> mine;
        for (const Ticket &ticket : state.tickets) {
            if (ticket.accountId != principal.accountId)
                continue;
            if (!status.isEmpty() && status != QLatin1String("all") && ticket.status != status)
                continue;
            mine.push_back(&ticket);
        }
        // Latest change first; tickets updated at the same moment keep their stored order.
        std::stable_sort(mine.begin(), mine.end(),
                         [](const Ticket *a, const Ticket *b) { return a->updatedAt > b->updatedAt; });
        QJsonArray out;
        for (const Ticket *ticket : mine)
            out.append(summaryJson(*ticket));
        return out;
    });
    HttpJson::reply(res, 200, {{"tickets", tickets}});
}

// Goes through update() although it answers a GET, since the read flags it sets belong in the
// state file.
void SupportRoutes::thread(const httplib::Request &req, httplib::Response &res, const Principal &principal)
{
    const QString id = HttpJson::pathMatch(req, 1);
    // Reading a thread marks the operator's answers in it as read.
    const std::optional<QJsonObject> thread =
        m_context.store.update([&](ServerState &state) -> std::optional<QJsonObject> {
            Ticket *ticket = state.ticketById(id);
            // Another account's ticket gives the same 404 as an unknown id, so the reply doesn't
            // reveal that it exists.
            if (!ticket || ticket->accountId != principal.accountId)
                return std::nullopt;
            QJsonArray messages;
            for (TicketMessage &message : ticket->messages) {
                message.readByUser = true;
                messages.append(messageJson(message));
            }
            return QJsonObject{{"ticket", summaryJson(*ticket)}, {"messages", messages}};
        });
    if (!thread) {
        notFound(res);
        return;
    }
    HttpJson::reply(res, 200, *thread);
}

void SupportRoutes::reply(const httplib::Request &req, httplib::Response &res, BodyReader &body,
                          const Principal &principal)
{
    const QString text = body.string("body", true);
    if (body.rejectIfInvalid(res))
        return;
    // trimmed() serves only the emptiness test; the text is stored with its spaces. size() counts
    // UTF-16 units, so many emoji count as two.
    if (text.trimmed().isEmpty() || text.size() > MaxBodyLength) {
        HttpJson::error(res, 400, QStringLiteral("invalid_input"),
                        QStringLiteral("body must hold 1 to %1 characters").arg(MaxBodyLength));
        return;
    }
    const QDateTime now = m_context.clock.now();
    // The lambda only reports what happened; the HTTP reply is written once the lock is released,
    // from the copy in added.
    enum class Outcome { Added, NotFound, Closed };
    TicketMessage added;
    const Outcome outcome = m_context.store.update([&](ServerState &state) {
        Ticket *ticket = state.ticketById(HttpJson::pathMatch(req, 1));
        if (!ticket || ticket->accountId != principal.accountId)
            return Outcome::NotFound;
        if (ticket->status == QLatin1String("closed"))
            return Outcome::Closed;
        added = newMessage(QStringLiteral("user"), text, now, true);
        ticket->messages.push_back(added);
        // A reply reopens a pending or resolved ticket. Only a closed one stays as it is, and was
        // turned away above.
        ticket->status = QStringLiteral("open");
        ticket->updatedAt = now;
        return Outcome::Added;
    });
    switch (outcome) {
    case Outcome::NotFound:
        notFound(res);
        return;
    case Outcome::Closed:
        HttpJson::error(res, 409, QStringLiteral("ticket_closed"), QStringLiteral("This ticket is closed"));
        return;
    case Outcome::Added:
        HttpJson::reply(res, 201, {{"message", messageJson(added)}});
        return;
    }
}

void SupportRoutes::create(httplib::Response &res, BodyReader &body, const Principal &principal)
{
    const QString subject = body.string("subject", true).trimmed();
    const QString category = body.string("category", true);
    const QString text = body.string("body", true);
    const bool anonymous = body.boolean("anonymous", false);
    const QJsonObject context = body.object("context").value_or(QJsonObject());
    const QString logs = body.string("logs");
    if (body.rejectIfInvalid(res))
        return;
    QString problem;
    // The subject was trimmed when read, so one made of spaces is empty here. The text has no
    // minimum, unlike in reply(): a ticket may start with just the system message.
    if (subject.isEmpty() || subject.size() > 200)
        problem = QStringLiteral("subject must hold 1 to 200 characters");
    else if (!categories().contains(category))
        problem = QStringLiteral("category must be connection, billing or other");
    else if (text.size() > MaxBodyLength)
        problem = QStringLiteral("body is longer than %1 characters").arg(MaxBodyLength);
    else if (logs.size() > MaxLogsLength)
        problem = QStringLiteral("logs are longer than %1 characters").arg(MaxLogsLength);
    // The problem.isEmpty() test ends the loop at the first bad value and also skips it when an
    // earlier check failed, so that message isn't overwritten.
    for (auto it = context.begin(); problem.isEmpty() && it != context.end(); ++it) {
        if (!it.value().isString())
            problem = QStringLiteral("context.%1 must be a string").arg(it.key());
    }
    if (!problem.isEmpty()) {
        HttpJson::error(res, 400, QStringLiteral("invalid_input"), problem);
        return;
    }

    const QDateTime now = m_context.clock.now();
    const auto [id, number] = m_context.store.update([&](ServerState &state) {
        Ticket ticket;
        ticket.id = Secrets::randomId(QStringLiteral("tkt_"));
        // Taken under the store's lock, so two requests can't get the same number: with the
        // counter at 7, this ticket gets 7 and the next one 8.
        ticket.number = state.nextTicketNumber++;
        ticket.accountId = principal.accountId;
        ticket.subject = subject;
        ticket.category = category;
        ticket.channel = QStringLiteral("app");
        ticket.status = QStringLiteral("open");
        ticket.anonymous = anonymous;
        ticket.context = context;
        ticket.logs = logs;
        ticket.createdAt = now;
        ticket.updatedAt = now;
        if (!text.trimmed().isEmpty())
            ticket.messages.push_back(newMessage(QStringLiteral("user"), text, now, true));
        // Follows the user's text, if there is one, and is stored as read, so a new ticket leaves
        // the unread count unchanged.
        ticket.messages.push_back(newMessage(
            QStringLiteral("system"),
            QStringLiteral("Request #%1 received. An operator will answer here.").arg(ticket.number), now, true));
        state.tickets.push_back(ticket);
        return std::pair(ticket.id, ticket.number);
    });
    HttpJson::reply(res, 201, {{"id", id}, {"number", number}, {"status", "open"}});
}

// Counts messages, not tickets: two operator replies in one ticket add 2, until thread() marks
// them as read.
void SupportRoutes::unreadCount(httplib::Response &res, const Principal &principal)
{
    const int count = m_context.store.access([&](ServerState &state) {
        int unread = 0;
        for (const Ticket &ticket : state.tickets) {
            if (ticket.accountId != principal.accountId)
                continue;
            for (const TicketMessage &message : ticket.messages)
                unread += message.readByUser ? 0 : 1;
        }
        return unread;
    });
    HttpJson::reply(res, 200, {{"count", count}});
}
