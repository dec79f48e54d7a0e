// SPDX-License-Identifier: MIT
#include "TunnelError.h"

namespace {
const QString kNoNetworkPermission = QStringLiteral("no_network_permission");
} // namespace

TunnelError TunnelError::noServerSelected()
{
    return {TunnelErrorCode::NoServerSelected, QStringLiteral("No server selected")};
}

TunnelError TunnelError::coreUnavailable()
{
    return {TunnelErrorCode::CoreUnavailable, QStringLiteral("core_unavailable")};
}

TunnelError TunnelError::biometricRequiredCanceled()
{
    return {TunnelErrorCode::BiometricRequiredCanceled, QStringLiteral("biometric_required_canceled")};
}

TunnelError TunnelError::fromCoreAnswer(const QString &answer)
{
    if (answer == kNoNetworkPermission)
        return {TunnelErrorCode::NoNetworkPermission, answer};
    return {TunnelErrorCode::CoreRejected, answer};
}

TunnelError TunnelError::startTimedOut(const QString &function, qint64 seconds)
{
    return {TunnelErrorCode::StartTimedOut,
            QStringLiteral("TIMEOUT: %1 did not return in %2s").arg(function).arg(seconds)};
}

TunnelError TunnelError::startFailed(const QString &reason)
{
    return {TunnelErrorCode::StartFailed, QStringLiteral("EXCEPTION: ") + reason};
}

TunnelError TunnelError::autostartRejected(const QString &answer)
{
    return {TunnelErrorCode::AutostartRejected, answer};
}
