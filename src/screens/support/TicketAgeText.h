// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The ticket screens' age texts (humanDelta) in the engine's UI language.
class TicketAgeText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit TicketAgeText(QQmlEngine *engine, QObject *parent = nullptr);
    static TicketAgeText *create(QQmlEngine *engine, QJSEngine *);

    // Empty for an invalid (absent) time.
    Q_INVOKABLE QString of(const QDateTime &time) const;

private:
    QQmlEngine *m_engine;
};
