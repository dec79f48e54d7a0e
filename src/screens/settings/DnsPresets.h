// SPDX-License-Identifier: MIT
#pragma once

#include "DnsPresetModel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The DNS upstreams the settings offer by name, and the rules for showing
// the current upstream and for turning a typed entry into one.
// `DnsPresets.displayName(App.tunnel.dnsUpstream)` in QML.
class DnsPresets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(DnsPresetModel *presets READ presetModel CONSTANT)

public:
    explicit DnsPresets(QObject *parent = nullptr);

    // In the order the picker lists them.
    static QList<DnsPreset> presets();
    DnsPresetModel *presetModel() const { return m_presets; }
    // The name of the first preset with this address; otherwise the address
    // without a final ":53".
    Q_INVOKABLE static QString displayName(const QString &upstream);
    // The upstream a typed entry stands for: empty when the entry is blank
    // (nothing to change), the trimmed entry when it names a port, else the
    // trimmed entry on port 53.
    Q_INVOKABLE static QString customUpstream(const QString &entry);

private:
    DnsPresetModel *m_presets;
};
