// SPDX-License-Identifier: MIT
#pragma once

#include "services/speedtest/SpeedTestProgress.h"

#include <QObject>

// The progress of one run as it happens. Events are delivered from the
// event loop, never inside the call that starts the run, so connecting right
// after `run` misses nothing. After the last event (`done` or `error`) comes
// `closed`, and then the stream deletes itself; hold it in a QPointer.
//
// Cancelling, or deleting the stream, only stops the delivery: the run goes
// on to its end, reports its result and stores a success.
class SpeedTestProgressStream : public QObject {
    Q_OBJECT
public:
    explicit SpeedTestProgressStream(QObject *parent = nullptr);

    void cancel();
    bool isCancelled() const { return m_cancelled; }

    // The engine's side. Events published after close() are dropped.
    void publish(const SpeedTestProgress &event);
    void close();

signals:
    void progress(const SpeedTestProgress &event);
    void closed();

private:
    bool m_cancelled = false;
    bool m_closing = false;
};
