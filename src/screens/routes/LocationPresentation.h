// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The display rules of the locations view, kept out of QML so they can be
// checked case by case: how a ping and a score are graded, and how a server
// row is titled.
class LocationPresentation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Grades map to the shared state colours; None is the neutral text colour.
    enum Grade { None, Good, Fair, Poor };
    Q_ENUM(Grade)

    using QObject::QObject;

    // A failed ping (negative) has no grade; below 80 ms is good, below
    // 160 ms fair, anything slower poor.
    Q_INVOKABLE static LocationPresentation::Grade pingGrade(int milliseconds);
    // 70 and above good, 50 to 69 fair, below 50 poor.
    Q_INVOKABLE static LocationPresentation::Grade scoreGrade(int score);
    // "42 ms", or the failure text of the language.
    Q_INVOKABLE static QString pingText(int milliseconds, bool russian);
    // The host name, or the address part of "address:port" without one.
    Q_INVOKABLE static QString serverTitle(const QString &hostname, const QString &host);
    // The city, with the jurisdiction appended when it differs from the
    // server's country (letter case ignored).
    Q_INVOKABLE static QString serverSubtitle(const QString &city, const QString &jurisdiction,
                                              const QString &countryCode, bool russian);
};
