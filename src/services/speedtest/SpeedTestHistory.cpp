// SPDX-License-Identifier: MIT
#include "SpeedTestHistory.h"

#include "services/storage/PreferencesStore.h"

#include <QJsonArray>
#include <QJsonDocument>

// Keeps the history as one JSON text under a single preferences key. persist() reads the list
// through load(), puts the new result in front and rewrites the whole text. Stored text that
// load() rejects counts as an empty list, so the next successful result replaces it.
const QString SpeedTestHistory::storageKey = QStringLiteral("speed_test_history_v1");

SpeedTestHistory::SpeedTestHistory(PreferencesStore &preferences) : m_preferences(&preferences) { }

QList<SpeedTestResult> SpeedTestHistory::load() const
{
    const std::optional<QString> text = m_preferences->string(storageKey);
    if (!text || text->isEmpty())
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isArray())
        return {};
    QList<SpeedTestResult> results;
    const QJsonArray entries = document.array();
    for (const QJsonValue &entry : entries) {
        // One entry that is not an object discards the whole list, including the entries already
        // read.
        if (!entry.isObject())
            return {};
        results.append(SpeedTestResult::fromJson(entry.toObject()));
    }
    return results;
}

void SpeedTestHistory::persist(const SpeedTestResult &result)
{
    if (result.sample.error)
        return;
    QList<SpeedTestResult> results = load();
    results.prepend(result);
    QByteArray json = "[";
    // With ten results stored the list holds eleven here, and index 10, the oldest, is not
    // written.
    for (qsizetype i = 0; i < results.size() && i < maximumEntries; ++i) {
        if (i > 0)
            json += ',';
        json += results[i].toJson();
    }
    json += ']';
    m_preferences->setString(storageKey, QString::fromUtf8(json));
}

void SpeedTestHistory::clear()
{
    m_preferences->remove(storageKey);
}
