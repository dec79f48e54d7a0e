// SPDX-License-Identifier: MIT
#pragma once

#include "services/tunnel/TunnelConfig.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The saved configurations as the preferences hold them: one JSON array of
// configuration objects.
namespace SavedConfigList {

struct ReadResult {
    QList<TunnelConfig> configs;
    // Why the text or one of its entries could not be read, for the log;
    // empty when everything was read.
    QStringList problems;
};

// Reads forgivingly: an entry that cannot be read is skipped and noted, the
// others are kept; text that is not a JSON array gives no configurations.
ReadResult read(const QString &text);

// The text the list is saved as.
QByteArray write(const QList<TunnelConfig> &configs);

} // namespace SavedConfigList
