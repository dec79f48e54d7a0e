// SPDX-License-Identifier: MIT
#include "AccountPolicy.h"

#include "AccountServer.h"
#include "AccountSession.h"
#include "JsonFields.h"
#include "StateException.h"
#include "services/core/HalvexBridge.h"

#include <QPointer>

AccountPolicy::AccountPolicy(HalvexBridge &bridge, const AccountServer &server, AccountSession &session,
                             QObject *parent)
    : QObject(parent), m_bridge(bridge), m_server(server), m_session(session)
{
}

QCoro::Task<std::optional<QJsonObject>> AccountPolicy::fetch()
{
    if (!m_server.service() || !m_session.current())
        co_return std::nullopt;
    AccountSession::Authorized<QJsonObject> getPolicy = [](AccountService &service, QString accessToken) {
        return service.getPolicy(accessToken);
    };
    const QJsonObject policy = co_await m_session.withAccess(std::move(getPolicy));
    co_return policy;
}

QCoro::Task<void> AccountPolicy::saveOverlay(QList<PersonalRule> overlay)
{
    if (!m_server.service())
        throw StateException(QStringLiteral("server_url_missing"));
    QPointer<AccountPolicy> self(this);

    AccountSession::Authorized<QJsonObject> getPolicy = [](AccountService &service, QString accessToken) {
        return service.getPolicy(accessToken);
    };
    const QJsonObject current = co_await m_session.withAccess(std::move(getPolicy));
    if (!self)
        co_return;
    // Carried through untouched: only the server gives them a meaning.
    const QString overrideProfile = JsonFields::optionalString(current, QStringLiteral("override_profile"));
    const bool disabled = JsonFields::optionalBool(current, QStringLiteral("disabled"));

    AccountSession::Authorized<void> putPolicy = [disabled, overlay, overrideProfile](AccountService &service,
                                                                                      QString accessToken) {
        return service.updatePolicy(accessToken, disabled, overlay, overrideProfile);
    };
    co_await m_session.withAccess(std::move(putPolicy));
    if (!self)
        co_return;
    // The core's answer does not change what the server now holds.
    m_bridge.setUserPolicyOverlay(disabled, QString::fromUtf8(PersonalRule::overlayJsonText(overlay)));
}
