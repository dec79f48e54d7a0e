// SPDX-License-Identifier: MIT
#include "LogFileReader.h"

#include "LogTail.h"
#include "app/HalvexApp.h"
#include "services/host/HostPlatform.h"

#include <QFutureWatcher>
#include <QQmlEngine>
#include <QtConcurrent/QtConcurrentRun>

// Reads and empties the log on worker threads and publishes the results on the object's own
// thread. Reads are numbered, and a result is shown only if its number is still the newest.
// reload() has to run first, because clear() works on the path it stored.
LogFileReader::LogFileReader(QObject *parent) : LogFileReader(PathSource{}, parent) { }

LogFileReader::LogFileReader(PathSource pathSource, QObject *parent)
    : QObject(parent), m_pathSource(std::move(pathSource))
{
}

QString LogFileReader::logPath() const
{
    if (m_pathSource)
        return m_pathSource();
    if (HalvexApp *root = HalvexApp::fromEngine(qmlEngine(this)))
        return root->host().coreLogPath();
    return HostPlatform::instance().coreLogPath();
}

void LogFileReader::reload()
{
    // If a second reload() raises the counter to 2 while read 1 is running, read 1 finds 1 != 2
    // and is dropped.
    const quint64 generation = ++m_readGeneration;
    m_loading = true;
    m_path = logPath();
    emit changed();

    auto *watcher = new QFutureWatcher<LogTail::Outcome>(this);
    connect(watcher, &QFutureWatcher<LogTail::Outcome>::finished, this, [this, watcher, generation] {
        const LogTail::Outcome outcome = watcher->result();
        // Comes before the generation test, so superseded reads free their watcher too.
        watcher->deleteLater();
        if (generation != m_readGeneration)
            return;
        m_text = outcome.error ? QStringLiteral("Error reading logs: ") + *outcome.error : outcome.text;
        m_loading = false;
        emit changed();
    });
    watcher->setFuture(QtConcurrent::run(&LogTail::read, m_path, LogTail::kDefaultLines));
}

void LogFileReader::clear()
{
    // Before the first reload() no path is known, so there is nothing to empty.
    if (m_path.isEmpty())
        return;
    auto *watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher] {
        const bool truncated = watcher->result();
        watcher->deleteLater();
        if (!truncated)
            return;
        // A read that started before the file was emptied must not bring
        // the old lines back.
        ++m_readGeneration;
        m_text.clear();
        // A read dropped by the new number will not reset this itself.
        m_loading = false;
        emit changed();
        emit cleared();
    });
    watcher->setFuture(QtConcurrent::run(&LogTail::truncate, m_path));
}
