// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class HostPlatform;

// The log screen's state: the tail of the core's diagnostic log, read off
// the UI thread. `reload()` reads it again, `clear()` empties the file.
// The location comes from the application root's host platform.
class LogFileReader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The last lines, or "Error reading logs: …"; empty when the file is
    // missing or empty.
    Q_PROPERTY(QString text READ text NOTIFY changed)
    // Empty until the first load has started.
    Q_PROPERTY(QString path READ path NOTIFY changed)

public:
    using PathSource = std::function<QString()>;

    explicit LogFileReader(QObject *parent = nullptr);
    // pathSource: where the log is; the host platform's when empty.
    explicit LogFileReader(PathSource pathSource, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    QString text() const { return m_text; }
    QString path() const { return m_path; }

    // Reads the file again; a read still running is superseded.
    Q_INVOKABLE void reload();
    // Empties the file (when it exists) and the text, then emits cleared().
    // A failure changes nothing and is not reported.
    Q_INVOKABLE void clear();

signals:
    void changed();
    void cleared();

private:
    QString logPath() const;

    PathSource m_pathSource;
    bool m_loading = true;
    QString m_text;
    QString m_path;
    // Tells the newest read from the ones it superseded.
    quint64 m_readGeneration = 0;
};
