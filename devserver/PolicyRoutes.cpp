// SPDX-License-Identifier: MIT
#include "PolicyRoutes.h"

#include "AccountConfig.h"
#include "AuthGuard.h"
#include "BodyReader.h"
#include "Clock.h"
#include "HttpJson.h"
#include "JsonRoute.h"
#include "StateStore.h"
#include "StreamHub.h"

namespace {

// Lets an account read and replace its routing policy as one JSON object. A PUT goes through body
// parsing, the overlay check and one store update, which also decides whether the configuration
// changed and builds the event for it. The event is published after the update has returned. Both
// handlers answer through the same JSON builder, so a client reads back the shape it wrote.
constexpr int MaxOverlayEntries = 1000;

} // namespace

PolicyRoutes::PolicyRoutes(RouteContext &context) : m_context(context) { }

void PolicyRoutes::registerOn(httplib::Server &server)
{
    AuthGuard &auth = m_context.auth;
    server.Get("/api/v1/me/policy", auth.wrap([this](const auto &, auto &res, const Principal &p) { get(res, p); }));
    server.Put("/api/v1/me/policy", JsonRoute::bind(auth, this, &PolicyRoutes::put));
}

QJsonObject PolicyRoutes::policyJson(const PolicyPref &policy)
{
    return {{"override_profile", policy.overrideProfile}, {"disabled", policy.disabled}, {"overlay", policy.overlay}};
}

// Stops at the first problem and names the entry by its zero-based index. With the limit at 1000,
// a list of 1000 entries passes and one of 1001 is refused before any entry is looked at. The type
// only has to be a string; the action must match one of the three names exactly, case included.
QString PolicyRoutes::overlayProblem(const QJsonArray &overlay)
{
    static const QStringList actions{QStringLiteral("tunnel"), QStringLiteral("bypass"), QStringLiteral("block")};
    if (overlay.size() > MaxOverlayEntries)
        return QStringLiteral("overlay has more than %1 entries").arg(MaxOverlayEntries);
    for (qsizetype i = 0; i < overlay.size(); ++i) {
        const QJsonValue entry = overlay.at(i);
        if (!entry.isObject())
            return QStringLiteral("overlay[%1] must be an object").arg(i);
        const QJsonObject rule = entry.toObject();
        if (!rule.value(QLatin1String("type")).isString() || !rule.value(QLatin1String("value")).isString()
            || !rule.value(QLatin1String("action")).isString())
            return QStringLiteral("overlay[%1] needs the strings type, value and action").arg(i);
        if (rule.value(QLatin1String("value")).toString().trimmed().isEmpty())
            return QStringLiteral("overlay[%1] has an empty value").arg(i);
        if (!actions.contains(rule.value(QLatin1String("action")).toString()))
            return QStringLiteral("overlay[%1] has an unknown action").arg(i);
    }
    return {};
}

void PolicyRoutes::get(httplib::Response &res, const Principal &principal)
{
    // The JSON is built inside the callback, so no Account pointer is used after the store access
    // ends.
    const std::optional<QJsonObject> policy =
        m_context.store.access([&](ServerState &state) -> std::optional<QJsonObject> {
            const Account *account = state.accountById(principal.accountId);
            return account ? std::optional(policyJson(account->policy)) : std::nullopt;
        });
    // A principal whose account no longer exists is answered like a caller who is not signed in.
    if (!policy) {
        HttpJson::error(res, 401, QStringLiteral("unauthorized"));
        return;
    }
    HttpJson::reply(res, 200, *policy);
}

void PolicyRoutes::put(httplib::Response &res, BodyReader &body, const Principal &principal)
{
    PolicyPref policy;
    policy.overrideProfile = body.string("override_profile");
    policy.disabled = body.boolean("disabled", false);
    // A PUT replaces the whole policy, so a body without an overlay empties the stored one.
    policy.overlay = body.array("overlay").value_or(QJsonArray());
    if (body.rejectIfInvalid(res))
        return;
    if (const QString problem = overlayProblem(policy.overlay); !problem.isEmpty()) {
        HttpJson::error(res, 400, QStringLiteral("invalid_input"), problem);
        return;
    }

    const QDateTime now = m_context.clock.now();
    std::optional<StreamEvent> changed;
    const bool found = m_context.store.update([&](ServerState &state) {
        Account *account = state.accountById(principal.accountId);
        if (!account)
            return false;
        // This must be worked out before the assignment below, or old and new would always be
        // equal.
        const bool differs = account->policy.overrideProfile != policy.overrideProfile
                             || account->policy.disabled != policy.disabled
                             || account->policy.overlay != policy.overlay;
        account->policy = policy;
        // Saving an identical policy leaves the configuration unmarked and sends no event.
        if (differs) {
            AccountConfig::markChanged(*account, now);
            changed = AccountConfig::changeEvent(*account);
        }
        return true;
    });
    if (!found) {
        HttpJson::error(res, 401, QStringLiteral("unauthorized"));
        return;
    }
    // Publishing waits for the update to return, so listeners hear of a policy that is already in
    // the store.
    if (changed)
        m_context.streams.publish(principal.accountId, *changed);
    HttpJson::reply(res, 200, policyJson(policy));
}
