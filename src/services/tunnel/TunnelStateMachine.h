// SPDX-License-Identifier: MIT
#pragma once

#include "services/tunnel/TunnelState.h"

#include <QObject>
#include <QString>

#include <optional>

// What can happen to the tunnel, as the connect and disconnect steps and
// the statistics stream report it.
namespace TunnelEventNs {
Q_NAMESPACE
enum class TunnelEvent {
    // A connect found no active configuration.
    NoServerSelected,
    // A connect attempt passed its checks and starts.
    ConnectStarted,
    // A connect found the core library unusable.
    CoreUnavailable,
    // The system authentication before connecting was refused.
    AuthenticationRefused,
    // The core started the tunnel.
    StartSucceeded,
    // The core refused the start, failed or did not answer in time.
    StartFailed,
    // A sample says connected while the core re-establishes the tunnel.
    SampleReconnecting,
    // A sample says connected in any other connection state.
    SampleConnected,
    // A disconnect begins.
    DisconnectStarted,
    // The core's stop has returned (or could not be asked at all).
    StopFinished,
};
Q_ENUM_NS(TunnelEvent)
} // namespace TunnelEventNs

using TunnelEvent = TunnelEventNs::TunnelEvent;

// The tunnel's states and every transition between them, in one table.
// The connect and disconnect coroutines fire events after each suspension
// point; an event the current state does not accept is refused, which is
// how a late result (a start that succeeds after a disconnect raced ahead)
// is kept from undoing what happened meanwhile.
class TunnelStateMachine {
public:
    TunnelState state() const { return m_state; }
    bool is(TunnelState state) const { return m_state == state; }
    // Up or on its way up: what toggle and wake recovery take down.
    bool isUp() const { return m_state == TunnelState::Connected || m_state == TunnelState::Connecting; }

    // Whether the current state accepts the event.
    bool accepts(TunnelEvent event) const { return next(m_state, event).has_value(); }
    // Moves to the event's next state; false (and no move) when refused.
    bool fire(TunnelEvent event);

    // The state `event` leads to from `from`; none when it is refused.
    static std::optional<TunnelState> next(TunnelState from, TunnelEvent event);
    static QString eventText(TunnelEvent event);

private:
    TunnelState m_state = TunnelState::Disconnected;
};
