// SPDX-License-Identifier: MIT
#include "SplitTunnelProvider.h"

#include "services/storage/PreferencesStore.h"

namespace {
const QString kMode = QStringLiteral("split_mode");
const QString kApps = QStringLiteral("split_apps");
const QString kIps = QStringLiteral("split_excluded_ips");
const QString kDomains = QStringLiteral("split_excluded_domains");
} // namespace

SplitTunnelProvider::SplitTunnelProvider(PreferencesStore &prefs, QObject *parent) : QObject(parent), m_prefs(prefs) { }

void SplitTunnelProvider::loadRules()
{
    SplitTunnelRules rules;
    rules.mode = m_prefs.string(kMode).value_or(QStringLiteral("exclude"));
    const QStringList apps = m_prefs.stringList(kApps).value_or(QStringList{});
    rules.apps = QSet<QString>(apps.begin(), apps.end());
    rules.excludedIPs = m_prefs.stringList(kIps).value_or(QStringList{});
    rules.excludedDomains = m_prefs.stringList(kDomains).value_or(QStringList{});
    m_rules = rules;
    emit changed();
}

void SplitTunnelProvider::saveRules()
{
    m_prefs.setString(kMode, m_rules.mode);
    m_prefs.setStringList(kApps, QStringList(m_rules.apps.begin(), m_rules.apps.end()));
    m_prefs.setStringList(kIps, m_rules.excludedIPs);
    m_prefs.setStringList(kDomains, m_rules.excludedDomains);
}

void SplitTunnelProvider::addExcludedDomain(const QString &domain)
{
    if (domain.isEmpty() || m_rules.excludedDomains.contains(domain))
        return;
    m_rules.excludedDomains.append(domain);
    emit changed();
    saveRules();
}

void SplitTunnelProvider::removeExcludedDomain(const QString &domain)
{
    m_rules.excludedDomains.removeOne(domain);
    emit changed();
    saveRules();
}
