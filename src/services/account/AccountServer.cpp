// SPDX-License-Identifier: MIT
#include "AccountServer.h"

#include "services/host/HostPlatform.h"
#include "services/storage/PreferencesStore.h"

AccountServer::AccountServer(PreferencesStore &preferences, HostPlatform &host, AccountClock clock,
                             const AccountProviderSettings &settings, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_host(host), m_clock(std::move(clock)), m_settings(settings)
{
}

QString AccountServer::webOrigin() const
{
    QString url = urlText();
    if (url.isEmpty())
        url = defaultUrl();
    if (url.endsWith(QLatin1String("/api")))
        url.chop(4);
    return url;
}

void AccountServer::settle()
{
    m_url = m_preferences.string(ServerUrlKey);
    const QString builtIn = defaultUrl();
    if (!builtIn.isEmpty() && builtIn != m_url) {
        m_url = builtIn;
        m_preferences.setString(ServerUrlKey, builtIn);
    }
    m_service = m_url && !m_url->isEmpty() ? createService(*m_url) : nullptr;
}

void AccountServer::use(const QString &url)
{
    const QString trimmed = url.trimmed();
    m_url = trimmed;
    m_service = trimmed.isEmpty() ? nullptr : createService(trimmed);
    m_preferences.setString(ServerUrlKey, trimmed);
    emit changed();
}

std::shared_ptr<AccountService> AccountServer::createService(const QString &baseUrl) const
{
    std::shared_ptr<AccountService> service =
        AccountService::create(baseUrl, m_host.deviceLabel(), m_clock, m_settings.headerLimit);
    service->client().setAnswerLimit(m_settings.answerLimit);
    service->setRefreshLimit(m_settings.refreshLimit);
    return service;
}
