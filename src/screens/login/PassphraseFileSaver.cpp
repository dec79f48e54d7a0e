// SPDX-License-Identifier: MIT
#include "PassphraseFileSaver.h"

#include "PassphraseFile.h"
#include "app/HalvexApp.h"
#include "services/host/HostPlatform.h"

#include <QFutureWatcher>
#include <QQmlEngine>
#include <QtConcurrent/QtConcurrentRun>

// Runs one file write at a time on a worker thread and brings its outcome back as a signal through
// a future watcher.
PassphraseFileSaver::PassphraseFileSaver(QObject *parent) : QObject(parent) { }

HostPlatform &PassphraseFileSaver::host() const
{
    if (HalvexApp *root = HalvexApp::fromEngine(qmlEngine(this)))
        return root->host();
    return HostPlatform::instance();
}

void PassphraseFileSaver::save(const QString &accountNumber, const QString &body)
{
    if (m_saving)
        return;
    m_saving = true;
    emit savingChanged();
    // Resolved before the worker starts, so the host object is not used from another thread.
    const QString folder = PassphraseFile::folder(host());
    auto *watcher = new QFutureWatcher<PassphraseFile::Outcome>(this);
    connect(watcher, &QFutureWatcher<PassphraseFile::Outcome>::finished, this, [this, watcher] {
        const PassphraseFile::Outcome outcome = watcher->result();
        watcher->deleteLater();
        // Cleared before saved() or failed(), so a handler of either can start the next save.
        m_saving = false;
        emit savingChanged();
        if (outcome.saved)
            emit saved(outcome.detail);
        else
            emit failed(outcome.detail);
    });
    // Set after connecting, so that a quick finish is not missed.
    watcher->setFuture(QtConcurrent::run(&PassphraseFile::save, folder, accountNumber, body));
}
