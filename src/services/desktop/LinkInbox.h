// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QQueue>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Links handed to the client from outside (its command line, a second
// start, the desktop's URL handler), kept until the signed-in screens can
// import them: sign-in approvals wait through a sign-in.
class LinkInbox : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application root")
    Q_PROPERTY(bool pending READ pending NOTIFY changed)

public:
    // A burst of links beyond this drops the oldest.
    static constexpr qsizetype kCapacity = 8;

    using QObject::QObject;

    bool pending() const { return !m_links.isEmpty(); }
    void deliver(const QString &link);
    // The oldest link, or empty when none waits.
    Q_INVOKABLE QString take();
    // The newest link, or empty when none waits; the older ones of the
    // burst are dropped, so a burst of links makes one question.
    QString takeNewest();
    // Forgets every waiting link.
    void dropAll();

signals:
    void changed();

private:
    QQueue<QString> m_links;
};
