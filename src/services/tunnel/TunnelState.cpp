// SPDX-License-Identifier: MIT
#include "TunnelState.h"

QString tunnelStateText(TunnelState state)
{
    switch (state) {
    case TunnelState::Disconnected:
        return QStringLiteral("TunnelState.disconnected");
    case TunnelState::Connecting:
        return QStringLiteral("TunnelState.connecting");
    case TunnelState::Connected:
        return QStringLiteral("TunnelState.connected");
    case TunnelState::Disconnecting:
        return QStringLiteral("TunnelState.disconnecting");
    case TunnelState::Error:
        return QStringLiteral("TunnelState.error");
    }
    return {};
}
