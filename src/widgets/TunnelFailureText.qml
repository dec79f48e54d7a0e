// SPDX-License-Identifier: MIT
import QtQuick
import Halvex

// What the user is told about the tunnel's last failure: the connect
// screen and the status strip over the other sections say the same.
QtObject {
    // The tunnel holder's lastError ("" for none).
    property string lastError
    // A reason beyond the bare "Error" the state itself reads.
    readonly property bool hasReason: lastError.length > 0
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
        // The connect screen's banner holds the details.
        if (lastError === "core_unavailable")
            return L10n.coreUnavailable
        if (lastError === "no_network_permission")
            return L10n.noNetworkPermission
        if (lastError === "biometric_required_canceled")
            return L10n.biometricRequiredCanceled
        return lastError.length > 0 ? lastError : L10n.tunnelStateError
    }
}
