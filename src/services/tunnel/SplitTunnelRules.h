// SPDX-License-Identifier: MIT
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// How traffic is split past the VPN: the address and domain lists and how
// they apply. `apps` is kept for the settings screen, never sent to the core.
struct SplitTunnelRules {
    QString mode = QStringLiteral("exclude");
    QSet<QString> apps;
    QStringList excludedIPs;
    QStringList excludedDomains;

    bool operator==(const SplitTunnelRules &) const = default;
};
