// SPDX-License-Identifier: MIT
#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class TunnelProvider;

// Handles a sign-in approval code met while scanning for configurations:
// the account and QR screens implement it.
class SignInLinkHandler {
public:
    virtual ~SignInLinkHandler() = default;
    // The nonce when `text` is a sign-in approval link.
    virtual std::optional<QString> signInNonce(const QString &text) const = 0;
    virtual bool hasSession() const = 0;
    // Opens the approval confirmation; true when the user approved.
    virtual QCoro::Task<bool> confirmApproval(QString nonce) = 0;
};

// What scanning a QR code on the connect screen came to; the screen turns it
// into its localized message.
struct QrScanOutcome {
    enum class Kind {
        ConfigAdded,       // scanQrSuccess
        Invalid,           // scanQrInvalid, with `reason` after ": " when set
        NeedSignIn,        // qrApproveNeedLogin
        SignInApproved,    // qrApproveSuccess
        SignInNotApproved, // nothing to show
        NotSaved,          // settingsSaveFailed with `reason`: added for this run only
    };
    Kind kind = Kind::Invalid;
    QString reason;
};

// Imports a scanned text: a sign-in approval link through the handler, or a
// config link added to the tunnel holder's saved configurations.
QCoro::Task<QrScanOutcome> importScannedText(QString text, TunnelProvider &tunnel, SignInLinkHandler *signIn);
