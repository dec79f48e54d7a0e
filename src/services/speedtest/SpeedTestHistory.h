// SPDX-License-Identifier: MIT
#pragma once

#include "services/speedtest/SpeedTestResult.h"

#include <QList>
#include <QString>

class PreferencesStore;

// The stored results of successful runs, newest first, at most ten, as one
// JSON array in the preferences.
class SpeedTestHistory {
public:
    static const QString storageKey;
    static constexpr int maximumEntries = 10;

    explicit SpeedTestHistory(PreferencesStore &preferences);

    // Empty when nothing is stored or what is stored is not an array of
    // objects.
    QList<SpeedTestResult> load() const;
    // Puts a successful result in front and drops what falls beyond the
    // limit; a result with an error is not stored.
    void persist(const SpeedTestResult &result);
    void clear();

private:
    PreferencesStore *m_preferences;
};
