// SPDX-License-Identifier: MIT
#include "DnsPresets.h"

namespace {

// Plain literals let the table be constexpr; presets() and displayName() convert them to QString
// when called.
struct Preset {
    const char *id;
    const char *address;
    const char *name;
};

// Row order is what presets() returns, and displayName() compares whole addresses, so each address
// must keep its port.
constexpr Preset kPresets[] = {
    {"cloudflare", "1.1.1.1:53", "Cloudflare"},
    {"google", "8.8.8.8:53", "Google"},
    {"quad9", "9.9.9.9:53", "Quad9"},
    {"adguard", "94.140.14.14:53", "AdGuard"},
};

} // namespace

DnsPresets::DnsPresets(QObject *parent) : QObject(parent), m_presets(new DnsPresetModel(this))
{
    // The model is filled once, here, and belongs to this object through its parent.
    m_presets->replaceRows(presets());
}

QList<DnsPreset> DnsPresets::presets()
{
    QList<DnsPreset> list;
    for (const Preset &preset : kPresets) {
        list.append(
            {QString::fromLatin1(preset.id), QString::fromLatin1(preset.address), QString::fromLatin1(preset.name)});
    }
    return list;
}

QString DnsPresets::displayName(const QString &upstream)
{
    for (const Preset &preset : kPresets) {
        if (upstream == QLatin1String(preset.address))
            return QString::fromLatin1(preset.name);
    }
    // Only the port goes: ":53" inside a longer port or an IPv6 address
    // ("10.0.0.1:5300", "[2001:db8::53]:53") is part of the address.
    const QString port = QStringLiteral(":53");
    return upstream.endsWith(port) ? upstream.chopped(port.size()) : upstream;
}

QString DnsPresets::customUpstream(const QString &entry)
{
    QString trimmed = entry.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (trimmed.contains(QLatin1Char(':')))
        return trimmed;
    return trimmed + QStringLiteral(":53");
}
