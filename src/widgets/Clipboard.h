// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The system clipboard for QML: `Clipboard.setText("…")`.
class Clipboard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // False when there is no clipboard to write to.
    Q_INVOKABLE bool setText(const QString &text) const;
    Q_INVOKABLE QString text() const;
};
