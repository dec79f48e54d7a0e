// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The DNS upstreams the settings offer by name, and the rules for showing
// the current upstream and for turning a typed entry into one.
// `DnsPresets.displayName(App.tunnel.dnsUpstream)` in QML.
class DnsPresets : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // [{ "id": "cloudflare", "address": "1.1.1.1:53", "name": "Cloudflare" }, …]
    // in the order the picker lists them.
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)

public:
    using QObject::QObject;

    static QVariantList presets();
    // The name of the first preset with this address; otherwise the address
    // without a final ":53".
    Q_INVOKABLE static QString displayName(const QString &upstream);
    // The upstream a typed entry stands for: empty when the entry is blank
    // (nothing to change), the trimmed entry when it names a port, else the
    // trimmed entry on port 53.
    Q_INVOKABLE static QString customUpstream(const QString &entry);
};
