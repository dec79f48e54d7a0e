// SPDX-License-Identifier: MIT
#include "TestControlRoutes.h"

#include "AccountConfig.h"
#include "AccountFactory.h"
#include "AccountNumber.h"
#include "BodyReader.h"
#include "Clock.h"
#include "DemoData.h"
#include "FaultInjector.h"
#include "HttpJson.h"
#include "JsonRoute.h"
#include "PasswordHasher.h"
#include "PolicyRoutes.h"
#include "Secrets.h"
#include "StateStore.h"
#include "StreamHub.h"
#include "SupportRoutes.h"
#include "TimeText.h"
#include "Validation.h"

#include <QJsonDocument>

#include <algorithm>

namespace {

// Lets a test steer the running server over HTTP: force faults, move the clock, change settings,
// accounts, tickets, releases and announcements, and look at what the server holds. registerOn()
// binds the paths to handlers; those with a body read it through BodyReader and return on bad
// input before changing anything. They work on the shared RouteContext, so the support routes, for
// example, see the moved clock and the operator's replies. State is touched only inside
// StateStore::access() or update(), and a configuration change is published to the account's open
// streams afterwards.
template<typename Method>
httplib::Server::Handler handler(TestControlRoutes *routes, Method method)
{
    return [routes, method](const httplib::Request &req, httplib::Response &res) { (routes->*method)(req, res); };
}

void unknownAccount(httplib::Response &res)
{
    HttpJson::error(res, 404, QStringLiteral("unknown_account"));
}

} // namespace

TestControlRoutes::TestControlRoutes(RouteContext &context) : m_context(context) { }

// The handlers keep a raw pointer to this object, so it has to live as long as the server can
// still call them.
void TestControlRoutes::registerOn(httplib::Server &server)
{
    server.Post("/__control/faults", JsonRoute::bind(this, &TestControlRoutes::addFault));
    server.Delete("/__control/faults", handler(this, &TestControlRoutes::clearFaults));
    server.Get("/__control/faults", [this](const auto &, auto &res) {
        HttpJson::reply(res, 200, {{"rules", m_context.faults.rules()}});
    });
    server.Get("/__control/counters",
               [this](const auto &, auto &res) { HttpJson::reply(res, 200, m_context.faults.counters()); });
    server.Post("/__control/counters/reset", [this](const auto &, auto &res) {
        m_context.faults.resetCounters();
        HttpJson::noContent(res);
    });
    server.Get("/__control/requests/last", [this](const auto &req, auto &res) {
        const std::optional<QJsonObject> last = m_context.faults.lastRequest(HttpJson::param(req, "path"));
        if (!last) {
            HttpJson::error(res, 404, QStringLiteral("not_found"), QStringLiteral("No request to this path yet"));
            return;
        }
        HttpJson::reply(res, 200, *last);
    });
    // Shares settings() with the POST route: an empty object holds no fields, so nothing changes
    // and the current values come back.
    server.Get("/__control/settings", [this](const auto &, auto &res) {
        BodyReader nothing{QJsonObject()};
        settings(res, nothing);
    });
    server.Post("/__control/settings", JsonRoute::bind(this, &TestControlRoutes::settings));
    server.Post("/__control/clock", JsonRoute::bind(this, &TestControlRoutes::advanceClock));
    server.Get("/__control/accounts", [this](const auto &, auto &res) { accounts(res); });
    server.Post("/__control/accounts/config", JsonRoute::bind(this, &TestControlRoutes::changeConfig));
    server.Get("/__control/streams",
               [this](const auto &, auto &res) { HttpJson::reply(res, 200, m_context.streams.snapshot()); });
    server.Post("/__control/streams/drop",
                JsonRoute::bind(this, &TestControlRoutes::dropStreams, JsonRoute::EmptyBody::NoFields));
    server.Get("/__control/holdings", [this](const auto &, auto &res) { holdings(res); });
    server.Post("/__control/qr/reject", JsonRoute::bind(this, &TestControlRoutes::rejectQr));
    server.Get("/__control/support/tickets", [this](const auto &, auto &res) { tickets(res); });
    server.Post(R"(/__control/support/tickets/([^/]+)/reply)",
                JsonRoute::bind(this, &TestControlRoutes::operatorReply));
    server.Get("/__control/client-errors", [this](const auto &, auto &res) { clientErrors(res); });
    server.Delete("/__control/client-errors", [this](const auto &, auto &res) { clearClientErrors(res); });
    server.Post(R"(/__control/updates/([^/]+))", JsonRoute::bind(this, &TestControlRoutes::setRelease));
    server.Post("/__control/announcements", JsonRoute::bind(this, &TestControlRoutes::putAnnouncement));
    server.Delete(R"(/__control/announcements/([^/]+))", handler(this, &TestControlRoutes::deleteAnnouncement));
    server.Post("/__control/reset", [this](const auto &, auto &res) { reset(res); });
}

// Lets callers name an account by id, email or account number, tried in that order; the first
// match wins. Email and number are normalised before the lookup, the id is taken as given. Gives
// null when nothing matches. The pointer leads into the state, so use it only inside the access()
// or update() call that supplied the state.
Account *TestControlRoutes::resolveAccount(ServerState &state, const QString &key)
{
    if (Account *account = state.accountById(key))
        return account;
    if (Account *account = state.accountByEmail(Validation::normalizeEmail(key)))
        return account;
    return state.accountByNumber(AccountNumber::normalize(key));
}

// The keys are the same ones settings() accepts, so a test can read the values, keep them and post
// them back later. A new setting needs an entry in both places.
QJsonObject TestControlRoutes::settingsJson(const RuntimeSettings &settings)
{
    return {{"access_ttl_seconds", settings.accessTtlSeconds},
            {"refresh_ttl_seconds", settings.refreshTtlSeconds},
            {"qr_ttl_seconds", settings.qrTtlSeconds},
            {"handoff_ttl_seconds", settings.handoffTtlSeconds},
            {"device_limit", settings.deviceLimit},
            {"qr_starts_per_minute", settings.qrStartsPerMinute},
            {"qr_approvals_per_minute", settings.qrApprovalsPerMinute},
            {"stream_heartbeat_ms", settings.streamHeartbeatMs}};
}

void TestControlRoutes::addFault(httplib::Response &res, BodyReader &body)
{
    FaultRule rule;
    rule.method = body.string("method").toUpper();
    rule.path = body.string("path", true);
    // A status of 0 stands for no forced status, which makes sense only with a delay. An absent
    // count becomes -1, which passes the check below, while an explicit 0 is refused.
    rule.status = static_cast<int>(body.integer("status").value_or(0));
    rule.delayMs = static_cast<int>(body.integer("delay_ms").value_or(0));
    rule.remaining = static_cast<int>(body.integer("count").value_or(-1));
    rule.contentType = body.string("content_type");
    // Read as a raw value because a string, an object and an array are all accepted; which one it
    // is gets sorted out below.
    const QJsonValue bodyValue = body.json().value(QLatin1String("body"));
    if (body.rejectIfInvalid(res))
        return;
    // A rule has to do something: {"path": "/a", "delay_ms": 500} passes with status 0, but
    // {"path": "/a"} alone has neither status nor delay and gets a 400.
    if (!rule.path.startsWith(QLatin1Char('/')) || (rule.status != 0 && (rule.status < 100 || rule.status > 599))
        || rule.delayMs < 0 || rule.delayMs > 120000 || rule.remaining == 0
        || (rule.status == 0 && rule.delayMs == 0)) {
        HttpJson::error(res, 400, QStringLiteral("invalid_input"),
                        QStringLiteral("needs a path, and a status (100-599) or a delay (up to 120000 ms); count > 0"));
        return;
    }
    // A string is sent as it is, an object or array as compact JSON. Without such a body, a status
    // from 400 up gets a default error document, so 503 has one while 204 or a pure delay stays
    // empty.
    if (bodyValue.isString())
        rule.body = bodyValue.toString().toUtf8();
    else if (bodyValue.isObject())
        rule.body = QJsonDocument(bodyValue.toObject()).toJson(QJsonDocument::Compact);
    else if (bodyValue.isArray())
        rule.body = QJsonDocument(bodyValue.toArray()).toJson(QJsonDocument::Compact);
    else if (rule.status >= 400)
        rule.body = QByteArrayLiteral("{\"error\":\"forced_status\"}");
    // Taken before the rule is moved into the injector, as its contents can't be relied on
    // afterwards.
    const QJsonObject created = rule.toJson();
    m_context.faults.add(std::move(rule));
    HttpJson::reply(res, 201, {{"rule", created}});
}

void TestControlRoutes::clearFaults(const httplib::Request &req, httplib::Response &res)
{
    HttpJson::reply(res, 200, {{"removed", m_context.faults.clear(HttpJson::param(req, "path"))}});
}

// Works in two passes: the fields are first checked and collected in changes, then applied
// together under one lock. One bad value therefore leaves the settings untouched, even when valid
// ones came before it. Fields that are not sent keep their value.
void TestControlRoutes::settings(httplib::Response &res, BodyReader &body)
{
    // Ties a JSON key to the member it sets and the lowest value allowed. The member pointer lets
    // one loop serve the whole table, but only for int fields.
    struct Knob {
        const char *key;
        int RuntimeSettings::*field;
        int minimum;
    };
    static const Knob knobs[] = {
        {"access_ttl_seconds", &RuntimeSettings::accessTtlSeconds, 1},
        {"refresh_ttl_seconds", &RuntimeSettings::refreshTtlSeconds, 1},
        {"qr_ttl_seconds", &RuntimeSettings::qrTtlSeconds, 1},
        {"handoff_ttl_seconds", &RuntimeSettings::handoffTtlSeconds, 1},
        {"device_limit", &RuntimeSettings::deviceLimit, 0},
        {"qr_starts_per_minute", &RuntimeSettings::qrStartsPerMinute, 0},
        {"qr_approvals_per_minute", &RuntimeSettings::qrApprovalsPerMinute, 0},
        {"stream_heartbeat_ms", &RuntimeSettings::streamHeartbeatMs, 50},
    };
    std::vector<std::pair<int RuntimeSettings::*, int>> changes;
    for (const Knob &knob : knobs) {
        const std::optional<qint64> value = body.integer(knob.key);
        if (!value)
            continue;
        // Compared as qint64 before the cast, and the upper bound fits an int, so the cast below
        // loses nothing. A stream_heartbeat_ms of 49 is refused, 50 is accepted; a device_limit of
        // 0 is allowed.
        if (*value < knob.minimum || *value > 100000000) {
            HttpJson::error(res, 400, QStringLiteral("invalid_input"),
                            QStringLiteral("%1 is out of range").arg(QLatin1String(knob.key)));
            return;
        }
        changes.emplace_back(knob.field, static_cast<int>(*value));
    }
    if (body.rejectIfInvalid(res))
        return;
    const QJsonObject current = m_context.store.access([&](ServerState &state) {
        for (const auto &[field, value] : changes)
            state.settings.*field = value;
        return settingsJson(state.settings);
    });
    HttpJson::reply(res, 200, current);
}

void TestControlRoutes::advanceClock(httplib::Response &res, BodyReader &body)
{
    const std::optional<qint64> seconds = body.integer("advance_seconds", true);
    if (body.rejectIfInvalid(res))
        return;
    // The dereference relies on rejectIfInvalid() having returned already when the required field
    // is missing. Handlers that take their time from this clock, such as those for tickets, see
    // the new time from here on.
    m_context.clock.advance(*seconds);
    HttpJson::reply(
        res, 200,
        {{"offset_seconds", m_context.clock.offsetSeconds()}, {"now", TimeText::json(m_context.clock.now())}});
}

void TestControlRoutes::accounts(httplib::Response &res)
{
    const QJsonArray list = m_context.store.access([](ServerState &state) {
        QJsonArray out;
        for (const auto &[id, account] : state.accounts) {
            // A named copy: structured bindings cannot be captured before C++20 in clang 14.
            const auto &accountId = id;
            // Sessions are kept apart from accounts and only carry an accountId, so the whole
            // collection is scanned once per account.
            const auto sessions = std::count_if(state.sessions.begin(), state.sessions.end(),
                                                [&](const auto &entry) { return entry.second.accountId == accountId; });
            out.append(QJsonObject{{"id", id},
                                   {"email", account.email},
                                   {"account_number", AccountNumber::display(account.accountNumber)},
                                   {"device_count", static_cast<int>(account.devices.size())},
                                   {"session_count", static_cast<int>(sessions)},
                                   {"config_revision", account.config.revision}});
        }
        return out;
    });
    HttpJson::reply(res, 200, {{"accounts", list}});
}

// Changes whichever parts of an account's configuration and policy the body names, then tells its
// open streams. Fields left out keep their value, so much of the code here is about telling "not
// sent" from "sent empty".
void TestControlRoutes::changeConfig(httplib::Response &res, BodyReader &body)
{
    const QString key = body.string("account", true);
    const QString psk = body.string("psk");
    const QString userId = body.string("user_id");
    const bool rotatePsk = body.boolean("rotate_psk", false);
    // QJsonObject::value() gives Undefined for an absent key, and isNull() is false for that. So
    // leaving out nodes keeps the override, an array replaces it, and only an explicit null clears
    // it.
    const bool clearNodes = body.json().value(QLatin1String("nodes")).isNull();
    const std::optional<QJsonArray> nodes = body.array("nodes");
    // The value alone can't tell a missing field from false, which is also the default below.
    // has() keeps a request that only changes the psk from enabling the policy again.
    const bool hasDisabled = body.has("policy_disabled");
    const bool disabled = body.boolean("policy_disabled", false);
    const std::optional<QJsonArray> overlay = body.array("policy_overlay");
    // Same here: an empty profile that was sent is stored, an absent one changes nothing.
    const bool hasOverrideProfile = body.has("policy_override_profile");
    const QString overrideProfile = body.string("policy_override_profile");
    if (body.rejectIfInvalid(res))
        return;
    // Checked before the store is entered, so a refused overlay leaves the other fields of the
    // request unapplied too.
    if (overlay) {
        if (const QString problem = PolicyRoutes::overlayProblem(*overlay); !problem.isEmpty()) {
            HttpJson::error(res, 400, QStringLiteral("invalid_input"), problem);
            return;
        }
    }

    const QDateTime now = m_context.clock.now();
    // Hands out the account id and the finished event, since the Account pointer can't be used
    // after the lock is released. The event is built under the same lock as the change, so no
    // other request can alter the account in between. An empty result means the account was not
    // found.
    std::optional<std::pair<QString, StreamEvent>> changed =
        m_context.store.update([&](ServerState &state) -> std::optional<std::pair<QString, StreamEvent>> {
            Account *account = resolveAccount(state, key);
            if (!account)
                return std::nullopt;
            // An explicit psk wins over rotate_psk when both are sent. An empty one counts as not
            // sent.
            if (!psk.isEmpty())
                account->config.psk = psk;
            else if (rotatePsk)
                account->config.psk = AccountFactory::newPsk();
            if (!userId.isEmpty())
                account->config.tunnelUserId = userId;
            if (nodes)
                account->config.nodesOverride = *nodes;
            else if (clearNodes)
                account->config.nodesOverride.reset();
            if (hasDisabled)
                account->policy.disabled = disabled;
            if (overlay)
                account->policy.overlay = *overlay;
            if (hasOverrideProfile)
                account->policy.overrideProfile = overrideProfile;
            // Runs after the fields are set and before the event is made, so the event describes
            // the new configuration. It runs even when the body named nothing but the account,
            // which lets a test trigger an event without changing a field.
            AccountConfig::markChanged(*account, now);
            return std::pair(account->id, AccountConfig::changeEvent(*account));
        });
    if (!changed) {
        unknownAccount(res);
        return;
    }
    // Done after update() has returned, so the store's lock isn't held while the streams' own
    // locks are taken. With no open stream for the account, notified is 0 and the change still
    // stands.
    const int notified = m_context.streams.publish(changed->first, changed->second);
    // The revision is read back from the event itself, so the answer carries the same number the
    // streams receive.
    const QJsonObject data = QJsonDocument::fromJson(changed->second.data).object();
    HttpJson::reply(
        res, 200,
        {{"account_id", changed->first}, {"revision", data.value(QLatin1String("revision"))}, {"notified", notified}});
}

void TestControlRoutes::dropStreams(httplib::Response &res, BodyReader &body)
{
    const QString key = body.string("account");
    const bool abort = body.boolean("abort", false);
    if (body.rejectIfInvalid(res))
        return;
    QString accountId;
    // Without an account the id stays empty, which drop() takes as every account. A key that
    // matches nobody must therefore stop here with a 404: passing its empty id on would end
    // everybody's streams.
    if (!key.isEmpty()) {
        accountId = m_context.store.access([&](ServerState &state) {
            const Account *account = resolveAccount(state, key);
            return account ? account->id : QString();
        });
        if (accountId.isEmpty()) {
            unknownAccount(res);
            return;
        }
    }
    HttpJson::reply(res, 200, {{"dropped", m_context.streams.drop(accountId, abort)}});
}

void TestControlRoutes::rejectQr(httplib::Response &res, BodyReader &body)
{
    const QString nonce = body.string("nonce", true);
    if (body.rejectIfInvalid(res))
        return;
    const bool found = m_context.store.access([&](ServerState &state) {
        const auto it = state.qrLogins.find(nonce);
        if (it == state.qrLogins.end())
            return false;
        // Only the status changes. The entry stays in qrLogins, so a later lookup of the nonce
        // finds it as rejected and not as unknown.
        it->second.status = QrLogin::Status::Rejected;
        return true;
    });
    if (!found) {
        HttpJson::error(res, 404, QStringLiteral("qr_nonce_unknown"));
        return;
    }
    HttpJson::noContent(res);
}

// The operator's view: tickets of all accounts in stored order, with the context, logs and read
// flags that the account's own routes leave out.
void TestControlRoutes::tickets(httplib::Response &res)
{
    const QJsonArray list = m_context.store.access([](ServerState &state) {
        QJsonArray out;
        for (const Ticket &ticket : state.tickets) {
            QJsonObject item = SupportRoutes::summaryJson(ticket);
            const Account *account = state.accountById(ticket.accountId);
            item.insert(QLatin1String("account_id"), ticket.accountId);
            // Left empty for a ticket sent anonymously, and also when its account is no longer in
            // the state, where the pointer is null.
            item.insert(QLatin1String("account_email"), ticket.anonymous || !account ? QString() : account->email);
            item.insert(QLatin1String("anonymous"), ticket.anonymous);
            item.insert(QLatin1String("context"), ticket.context);
            item.insert(QLatin1String("logs"), ticket.logs);
            QJsonArray messages;
            for (const TicketMessage &message : ticket.messages) {
                QJsonObject entry = SupportRoutes::messageJson(message);
                entry.insert(QLatin1String("read_by_user"), message.readByUser);
                messages.append(entry);
            }
            item.insert(QLatin1String("messages"), messages);
            out.append(item);
        }
        return out;
    });
    HttpJson::reply(res, 200, {{"tickets", list}});
}

// Plays the operator's side of a ticket. The ticket is found by id alone, whichever account it
// belongs to, and a closed one can be answered too. Sending status "closed" closes it, after which
// the account's own reply gets a 409.
void TestControlRoutes::operatorReply(const httplib::Request &req, httplib::Response &res, BodyReader &body)
{
    const QString text = body.string("body", true);
    QString status = body.string("status");
    const QString authorType = body.string("author_type").isEmpty() ? QStringLiteral("operator")
                                                                    : body.string("author_type");
    if (body.rejectIfInvalid(res))
        return;
    // The default marks the ticket as waiting for the user; their next reply sets it back to open.
    if (status.isEmpty())
        status = QStringLiteral("pending");
    const QDateTime now = m_context.clock.now();
    const std::optional<QJsonObject> added =
        m_context.store.update([&](ServerState &state) -> std::optional<QJsonObject> {
            Ticket *ticket = state.ticketById(HttpJson::pathMatch(req, 1));
            if (!ticket)
                return std::nullopt;
            // Stored as unread, unlike the messages in SupportRoutes, so it raises the account's
            // unread count by one until the thread is fetched.
            const TicketMessage message{Secrets::randomId(QStringLiteral("msg_")), authorType, text, now, false};
            ticket->messages.push_back(message);
            ticket->status = status;
            ticket->updatedAt = now;
            return SupportRoutes::messageJson(message);
        });
    if (!added) {
        HttpJson::error(res, 404, QStringLiteral("not_found"));
        return;
    }
    HttpJson::reply(res, 201, {{"message", *added}});
}

void TestControlRoutes::clientErrors(httplib::Response &res)
{
    const QJsonArray list = m_context.store.access([](ServerState &state) {
        QJsonArray out;
        for (const ClientErrorReport &report : state.clientErrors) {
            // Starts from the client's own report and adds the server's fields afterwards.
            // insert() replaces an existing key, so an id or received_at inside the report can't
            // hide the server's value.
            QJsonObject item = report.report;
            item.insert(QLatin1String("id"), report.id);
            item.insert(QLatin1String("account_id"), report.accountId);
            item.insert(QLatin1String("received_at"), TimeText::json(report.receivedAt));
            item.insert(QLatin1String("user_agent"), report.userAgent);
            out.append(item);
        }
        return out;
    });
    HttpJson::reply(res, 200, {{"reports", list}});
}

void TestControlRoutes::clearClientErrors(httplib::Response &res)
{
    m_context.store.update([](ServerState &state) { state.clientErrors.clear(); });
    HttpJson::noContent(res);
}

void TestControlRoutes::setRelease(const httplib::Request &req, httplib::Response &res, BodyReader &body)
{
    const QString version = body.string("version", true);
    const QString url = body.string("url");
    const QString displayName = body.string("display_name");
    if (body.rejectIfInvalid(res))
        return;
    // Lowercased so that "Windows" and "windows" share one entry.
    const QString platform = HttpJson::pathMatch(req, 1).toLower();
    const UpdateRelease release = m_context.store.update([&](ServerState &state) {
        // operator[] creates an empty release for a platform that has none yet, so the same code
        // adds and changes.
        UpdateRelease &stored = state.updates[platform];
        stored.version = version;
        // A url that was sent is stored. Without one the stored url stays, and the default page is
        // used only when there was none: setting version 1.1 without a url keeps the one given for
        // 1.0.
        if (!url.isEmpty() || stored.url.isEmpty())
            stored.url = url.isEmpty() ? QStringLiteral("/en/download") : url;
        // Unlike the url, an absent display name is not kept but built again from the version, so
        // an old name can't linger next to a new version.
        stored.displayName = displayName.isEmpty() ? QStringLiteral("Halvex ") + version : displayName;
        return stored;
    });
    HttpJson::reply(res, 200, {{"platform", platform}, {"release", release.toState()}});
}

void TestControlRoutes::putAnnouncement(httplib::Response &res, BodyReader &body)
{
    Announcement announcement;
    announcement.id = body.string("id", true);
    announcement.style = body.string("style");
    announcement.ctaUrl = body.string("cta_url");
    announcement.dismissible = body.boolean("dismissible", true);
    const QJsonObject texts = body.object("texts", true).value_or(QJsonObject());
    if (body.rejectIfInvalid(res))
        return;
    // A value that isn't an object, or lacks one of the three strings, gives empty strings here
    // and not an error. Only a wholly empty texts object is refused below.
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        const QJsonObject text = it.value().toObject();
        announcement.texts.insert(it.key(), {text.value(QLatin1String("title")).toString(),
                                             text.value(QLatin1String("body")).toString(),
                                             text.value(QLatin1String("cta_label")).toString()});
    }
    if (announcement.id.isEmpty() || announcement.texts.isEmpty()) {
        HttpJson::error(res, 400, QStringLiteral("invalid_input"), QStringLiteral("needs an id and texts"));
        return;
    }
    if (announcement.style.isEmpty())
        announcement.style = QStringLiteral("info");
    m_context.store.update([&](ServerState &state) {
        // Acts as add or replace: an older announcement with the same id goes first, so an id
        // appears once, and the new one is put at the front of the list.
        std::erase_if(state.announcements, [&](const Announcement &a) { return a.id == announcement.id; });
        state.announcements.insert(state.announcements.begin(), announcement);
        // Forgets earlier dismissals of this id, so a replaced announcement doesn't count as
        // dismissed for accounts that closed the old one.
        for (auto &[id, account] : state.accounts)
            account.dismissedAnnouncements.removeAll(announcement.id);
    });
    HttpJson::reply(res, 201, announcement.toState());
}

void TestControlRoutes::deleteAnnouncement(const httplib::Request &req, httplib::Response &res)
{
    const QString id = HttpJson::pathMatch(req, 1);
    const bool removed = m_context.store.update([&](ServerState &state) {
        // erase_if() gives the number of removed entries, so 0 means that the id was unknown and
        // leads to the 404.
        return std::erase_if(state.announcements, [&](const Announcement &a) { return a.id == id; }) > 0;
    });
    if (!removed) {
        HttpJson::error(res, 404, QStringLiteral("not_found"));
        return;
    }
    HttpJson::noContent(res);
}

// Reports how much the server is keeping, so a test can notice what isn't released. The three
// sources are asked one after another under separate locks, so under load the numbers may not
// belong to the same instant.
void TestControlRoutes::holdings(httplib::Response &res)
{
    QJsonObject held = m_context.store.access([](ServerState &state) { return state.heldCounts(); });
    held.insert(QLatin1String("streams"), m_context.streams.openCount());
    held.insert(QLatin1String("request_paths"), m_context.faults.pathsKept());
    HttpJson::reply(res, 200, held);
}

// Puts the server back to its demo data. Streams are ended first, and the clock is reset before
// the seed is made because the seed takes its dates from it; the other way round, they would still
// carry the advanced offset.
void TestControlRoutes::reset(httplib::Response &res)
{
    m_context.streams.dropEverything();
    m_context.faults.clear(QString());
    m_context.faults.resetCounters();
    m_context.clock.reset();
    // Built outside the store, since seeding gets the password hasher and hashing must not run
    // under the store's lock. The lambda then only moves the finished state in, so other requests
    // see either the old state or the whole new one.
    ServerState fresh;
    DemoData::seed(fresh, m_context.hasher, m_context.clock.now());
    m_context.store.update([&](ServerState &state) { state = std::move(fresh); });
    HttpJson::noContent(res);
}
