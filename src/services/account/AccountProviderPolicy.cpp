// SPDX-License-Identifier: MIT
// AccountProvider's routing-preference operations.
#include "AccountProvider.h"

#include "JsonFields.h"
#include "StateException.h"
#include "services/core/HalvexBridge.h"

// Reads and writes the account's routing policy on the server through withAccess(). Saving reads
// the current policy first, because an update also sends two fields that the caller does not
// supply, and hands the new overlay to the bridge last. Without a service, reading gives nullopt
// while saving throws.
QCoro::Task<std::optional<QJsonObject>> AccountProvider::fetchPolicyPref()
{
    if (!m_service || !m_session)
        co_return std::nullopt;
    Authorized<QJsonObject> getPolicy = [](AccountService &service, QString accessToken) {
        return service.getPolicy(accessToken);
    };
    const QJsonObject policy = co_await withAccess(std::move(getPolicy));
    co_return policy;
}

QCoro::Task<void> AccountProvider::savePolicyOverlay(QList<PersonalRule> overlay)
{
    if (!m_service)
        throw StateException(QStringLiteral("server_url_missing"));
    QPointer<AccountProvider> self(this);

    Authorized<QJsonObject> getPolicy = [](AccountService &service, QString accessToken) {
        return service.getPolicy(accessToken);
    };
    const QJsonObject current = co_await withAccess(std::move(getPolicy));
    if (!self)
        co_return;
    // Carried through untouched: only the server gives them a meaning.
    const QString overrideProfile = JsonFields::optionalString(current, QStringLiteral("override_profile"));
    const bool disabled = JsonFields::optionalBool(current, QStringLiteral("disabled"));

    Authorized<void> putPolicy = [disabled, overlay, overrideProfile](AccountService &service, QString accessToken) {
        return service.updatePolicy(accessToken, disabled, overlay, overrideProfile);
    };
    // If the update fails, its exception leaves the function here and the bridge keeps the overlay
    // it had.
    co_await withAccess(std::move(putPolicy));
    if (!self)
        co_return;
    // The core's answer does not change what the server now holds.
    m_bridge.setUserPolicyOverlay(disabled, QString::fromUtf8(PersonalRule::overlayJsonText(overlay)));
}

// Returns a copy, so changes to it do not reach the holder; it is nullopt while no configuration
// is held.
std::optional<QJsonObject> AccountProvider::configJson() const
{
    return m_config;
}
