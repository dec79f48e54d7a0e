// SPDX-License-Identifier: MIT
import QtQuick
import Halvex

// What the user is told about the tunnel's last failure: the connect
// screen and the status strip over the other sections say the same.
QtObject {
    // The tunnel holder's lastError: its code and its text.
    property int code: TunnelErrorCode.None
    property string reason
    // A reason beyond the bare "Error" the state itself reads.
    readonly property bool hasReason: code !== TunnelErrorCode.None && reason.length > 0
    // Why the core library cannot be used ("" while it can).
    readonly property string coreText: {
        const tunnel = App.tunnel
        if (tunnel.coreLoadError.length > 0)
            return L10n.coreLoadFailed(tunnel.coreLoadError)
        if (tunnel.coreMissingFunctions.length > 0)
            return L10n.coreMissingFunctions(tunnel.coreMissingFunctions.join(", "))
        return ""
    }
    readonly property string text: {
        switch (code) {
        // The connect screen's banner holds the details.
        case TunnelErrorCode.CoreUnavailable: return L10n.coreUnavailable
        case TunnelErrorCode.NoNetworkPermission: return L10n.noNetworkPermission
        case TunnelErrorCode.BiometricRequiredCanceled: return L10n.biometricRequiredCanceled
        case TunnelErrorCode.None: return L10n.tunnelStateError
        default: return reason.length > 0 ? reason : L10n.tunnelStateError
        }
    }
}
