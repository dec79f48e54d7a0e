// SPDX-License-Identifier: MIT
#pragma once

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <chrono>

class TunnelProvider;

// Asks the tunnel to disconnect and resumes when it has, when it failed,
// or after `limit`, whichever comes first; a disconnect still running
// then carries on by itself.
QCoro::Task<void> stopTunnelWithin(TunnelProvider &tunnel, std::chrono::milliseconds limit);
