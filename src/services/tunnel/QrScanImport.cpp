// SPDX-License-Identifier: MIT
#include "QrScanImport.h"

#include "services/tunnel/ConfigLink.h"
#include "services/tunnel/TunnelProvider.h"

QCoro::Task<QrScanOutcome> importScannedText(QString text, TunnelProvider &tunnel, SignInLinkHandler *signIn)
{
    using Kind = QrScanOutcome::Kind;
    if (signIn) {
        if (const std::optional<QString> nonce = signIn->signInNonce(text)) {
            if (!signIn->hasSession())
                co_return QrScanOutcome{Kind::NeedSignIn, {}};
            const bool approved = co_await signIn->confirmApproval(*nonce);
            co_return QrScanOutcome{approved ? Kind::SignInApproved : Kind::SignInNotApproved, {}};
        }
    }
    const ConfigLink::Result parsed = ConfigLink::parse(text);
    if (const auto *invalid = std::get_if<ConfigLink::Invalid>(&parsed))
        co_return QrScanOutcome{Kind::Invalid, invalid->reason};
    const QString notSaved = tunnel.addConfig(std::get<TunnelConfig>(parsed));
    if (!notSaved.isEmpty())
        co_return QrScanOutcome{Kind::NotSaved, notSaved};
    co_return QrScanOutcome{Kind::ConfigAdded, {}};
}
