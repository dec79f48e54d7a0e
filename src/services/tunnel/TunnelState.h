// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The tunnel's state, in its fixed order.
namespace TunnelStateNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(TunnelState)
enum class TunnelState { Disconnected, Connecting, Connected, Disconnecting, Error };
Q_ENUM_NS(TunnelState)
} // namespace TunnelStateNs

using TunnelState = TunnelStateNs::TunnelState;

// "TunnelState.connected" and so on, as log lines print it.
QString tunnelStateText(TunnelState state);
