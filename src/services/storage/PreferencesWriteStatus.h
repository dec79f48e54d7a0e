// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Whether the preferences' last write reached the disk. A failed write
// keeps every value in memory; the window tells the user once the writes
// start failing (or fail for another reason), and a flow that saves a
// setting checks `failure` before it claims success.
class PreferencesWriteStatus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the preferences store")
    // Empty while the writes succeed; otherwise why the last one failed.
    Q_PROPERTY(QString failure READ failure NOTIFY changed)

public:
    using QObject::QObject;

    QString failure() const { return m_failure; }
    bool ok() const { return m_failure.isEmpty(); }

    // The outcome of one write batch: empty for success.
    void report(const QString &failure);

signals:
    void changed();
    // Writes began to fail, or now fail for another reason.
    void started(const QString &reason);

private:
    QString m_failure;
};
