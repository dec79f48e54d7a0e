// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>

#include <atomic>

// Wall clock of the emulator. Tests move it forward through the control API so
// that tokens, sign-in nonces and trials expire without waiting.
class Clock {
public:
    QDateTime now() const;
    void advance(qint64 seconds);
    void reset();
    qint64 offsetSeconds() const;

private:
    std::atomic<qint64> m_offsetMs{0};
};
