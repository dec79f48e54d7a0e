// SPDX-License-Identifier: MIT
#include "TunnelSettings.h"

#include "services/storage/PreferencesStore.h"

namespace {
const QString kDesktopVpn = QStringLiteral("desktop_vpn");
const QString kKillSwitch = QStringLiteral("kill_switch");
const QString kFingerprintOverride = QStringLiteral("tls_fingerprint_override");
const QString kDisableIpv6 = QStringLiteral("disable_ipv6");
const QString kSystemKillSwitch = QStringLiteral("system_kill_switch");
const QString kDnsUpstream = QStringLiteral("dns_upstream");
const QString kAutostart = QStringLiteral("autostart");
const QString kAutoConnect = QStringLiteral("auto_connect");
} // namespace

TunnelSettings::TunnelSettings(PreferencesStore &prefs, QObject *parent) : QObject(parent), m_prefs(prefs) { }

void TunnelSettings::load()
{
    m_desktopVpnEnabled = m_prefs.boolean(kDesktopVpn).value_or(true);
    m_killSwitch = m_prefs.boolean(kKillSwitch).value_or(false);
    m_tlsFingerprintOverride = m_prefs.string(kFingerprintOverride).value_or(QString());
    m_disableIpv6 = m_prefs.boolean(kDisableIpv6).value_or(true);
    m_systemKillSwitch = m_prefs.boolean(kSystemKillSwitch).value_or(false);
    m_dnsUpstream = m_prefs.string(kDnsUpstream).value_or(defaultDns);
    m_autostart = m_prefs.boolean(kAutostart).value_or(false);
    m_autoConnect = m_prefs.boolean(kAutoConnect).value_or(false);
    emit changed();
}

void TunnelSettings::adoptConfigurationDns(const QString &candidate)
{
    if (m_prefs.contains(kDnsUpstream) || candidate.isEmpty() || candidate == defaultDns)
        return;
    m_dnsUpstream = candidate;
    m_prefs.setString(kDnsUpstream, candidate);
    emit changed();
}

void TunnelSettings::setFlag(bool &field, bool value, const QString &key)
{
    field = value;
    emit changed();
    m_prefs.setBool(key, value);
}

void TunnelSettings::setDesktopVpnEnabled(bool value)
{
    setFlag(m_desktopVpnEnabled, value, kDesktopVpn);
}

void TunnelSettings::setKillSwitch(bool value)
{
    setFlag(m_killSwitch, value, kKillSwitch);
}

void TunnelSettings::setDnsUpstream(const QString &value)
{
    m_dnsUpstream = value;
    emit changed();
    m_prefs.setString(kDnsUpstream, value);
}

void TunnelSettings::setDisableIpv6(bool value)
{
    setFlag(m_disableIpv6, value, kDisableIpv6);
}

void TunnelSettings::setSystemKillSwitch(bool value)
{
    setFlag(m_systemKillSwitch, value, kSystemKillSwitch);
}

void TunnelSettings::setAutoConnect(bool value)
{
    setFlag(m_autoConnect, value, kAutoConnect);
}

void TunnelSettings::setTlsFingerprintOverride(const QString &value)
{
    m_tlsFingerprintOverride = value;
    emit changed();
    if (value.isEmpty())
        m_prefs.remove(kFingerprintOverride);
    else
        m_prefs.setString(kFingerprintOverride, value);
}

void TunnelSettings::showAutostart(bool value)
{
    m_autostart = value;
    emit changed();
}

void TunnelSettings::storeAutostart(bool value)
{
    m_prefs.setBool(kAutostart, value);
}
