// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class HostPlatform;

// Saves the passphrase file from QML off the UI thread and reports the
// outcome: `PassphraseFileSaver { onSaved: (path) => …; onFailed: (error) => … }`.
// The folder comes from the application root's host platform.
class PassphraseFileSaver : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

public:
    explicit PassphraseFileSaver(QObject *parent = nullptr);

    bool saving() const { return m_saving; }
    // Ignored while a save runs.
    Q_INVOKABLE void save(const QString &accountNumber, const QString &body);

signals:
    void saved(const QString &path);
    void failed(const QString &error);
    void savingChanged();

private:
    HostPlatform &host() const;

    bool m_saving = false;
};
