// SPDX-License-Identifier: MIT
#include "TunnelStateMachine.h"

#include <QMetaEnum>

#include <array>
#include <initializer_list>

namespace {
using S = TunnelState;
using E = TunnelEvent;

struct Transition {
    E event;
    std::initializer_list<S> from;
    S to;
};

// Every state an event may start from, and where it leads. An event from
// any state not listed is refused.
const std::array<Transition, 10> kTable{{
    {E::NoServerSelected, {S::Disconnected, S::Connecting, S::Connected, S::Disconnecting, S::Error}, S::Error},
    {E::ConnectStarted, {S::Disconnected, S::Error}, S::Connecting},
    {E::CoreUnavailable, {S::Disconnected, S::Error}, S::Error},
    // An attempt's outcomes come from connecting, or from connected where a
    // still running tunnel's sample said so first (see the samples below).
    {E::AuthenticationRefused, {S::Connecting, S::Connected}, S::Error},
    {E::StartSucceeded, {S::Connecting, S::Connected}, S::Connected},
    {E::StartFailed, {S::Connecting, S::Connected}, S::Error},
    // Samples come only while a statistics stream runs, which a disconnect
    // ends first. From error too: a connect refused for want of a server
    // leaves the running tunnel and its stream in place.
    {E::SampleReconnecting, {S::Connecting, S::Connected, S::Error}, S::Connecting},
    {E::SampleConnected, {S::Connecting, S::Connected, S::Error}, S::Connected},
    {E::DisconnectStarted, {S::Connecting, S::Connected, S::Disconnecting, S::Error}, S::Disconnecting},
    {E::StopFinished, {S::Disconnecting}, S::Disconnected},
}};
} // namespace

std::optional<TunnelState> TunnelStateMachine::next(TunnelState from, TunnelEvent event)
{
    for (const Transition &t : kTable) {
        if (t.event != event)
            continue;
        for (const S s : t.from) {
            if (s == from)
                return t.to;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

bool TunnelStateMachine::fire(TunnelEvent event)
{
    const std::optional<TunnelState> to = next(m_state, event);
    if (!to)
        return false;
    m_state = *to;
    return true;
}

QString TunnelStateMachine::eventText(TunnelEvent event)
{
    return QString::fromLatin1(QMetaEnum::fromType<TunnelEvent>().valueToKey(static_cast<int>(event)));
}
