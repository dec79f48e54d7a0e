// SPDX-License-Identifier: MIT
#pragma once

#include "services/tunnel/SplitTunnelRules.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class PreferencesStore;

// The user's split-tunnel rules, persisted in the preferences. The tunnel
// holder reads them at every connect that brings no rules of its own.
class SplitTunnelProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application root")
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    Q_PROPERTY(QStringList excludedIPs READ excludedIPs NOTIFY changed)
    Q_PROPERTY(QStringList excludedDomains READ excludedDomains NOTIFY changed)

public:
    explicit SplitTunnelProvider(PreferencesStore &prefs, QObject *parent = nullptr);

    const SplitTunnelRules &rules() const { return m_rules; }
    QString mode() const { return m_rules.mode; }
    QStringList excludedIPs() const { return m_rules.excludedIPs; }
    QStringList excludedDomains() const { return m_rules.excludedDomains; }

    void loadRules();
    void saveRules();
    Q_INVOKABLE void addExcludedDomain(const QString &domain);
    Q_INVOKABLE void removeExcludedDomain(const QString &domain);

signals:
    void changed();

private:
    PreferencesStore &m_prefs;
    SplitTunnelRules m_rules;
};
