// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <stdexcept>

// A failure of a speed test run; its text becomes the result's error.
class SpeedTestError : public std::runtime_error {
public:
    explicit SpeedTestError(const QString &message) : std::runtime_error(message.toStdString()) { }

    QString message() const { return QString::fromUtf8(what()); }
};
