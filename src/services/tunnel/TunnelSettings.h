// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

class PreferencesStore;

// The user's tunnel settings and where they persist. Each setter sets the
// value, notifies, then stores it; what a setting does to a running tunnel
// (the kill switch, the DNS upstream) or asks of the core (autostart) is
// the tunnel holder's business.
class TunnelSettings : public QObject {
    Q_OBJECT

public:
    static inline const QString defaultDns = QStringLiteral("1.1.1.1:53");

    explicit TunnelSettings(PreferencesStore &prefs, QObject *parent = nullptr);

    // Reads every setting with its default; notifies once.
    void load();
    // Adopts a saved configuration's DNS upstream while the setting was
    // never stored (settings from before it was one of its own).
    void adoptConfigurationDns(const QString &candidate);

    bool desktopVpnEnabled() const { return m_desktopVpnEnabled; }
    bool killSwitch() const { return m_killSwitch; }
    QString tlsFingerprintOverride() const { return m_tlsFingerprintOverride; }
    bool disableIpv6() const { return m_disableIpv6; }
    bool systemKillSwitch() const { return m_systemKillSwitch; }
    QString dnsUpstream() const { return m_dnsUpstream; }
    bool autostart() const { return m_autostart; }
    bool autoConnect() const { return m_autoConnect; }

    void setDesktopVpnEnabled(bool value);
    void setKillSwitch(bool value);
    void setDnsUpstream(const QString &value);
    void setDisableIpv6(bool value);
    void setSystemKillSwitch(bool value);
    void setAutoConnect(bool value);
    // An empty text removes the stored key.
    void setTlsFingerprintOverride(const QString &value);
    // Autostart is shown at once but stored only when the core agreed.
    void showAutostart(bool value);
    void storeAutostart(bool value);

signals:
    void changed();

private:
    void setFlag(bool &field, bool value, const QString &key);

    PreferencesStore &m_prefs;
    bool m_desktopVpnEnabled = true;
    bool m_killSwitch = false;
    QString m_tlsFingerprintOverride;
    bool m_disableIpv6 = true;
    bool m_systemKillSwitch = false;
    QString m_dnsUpstream = defaultDns;
    bool m_autostart = false;
    bool m_autoConnect = false;
};
