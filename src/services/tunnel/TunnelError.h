// SPDX-License-Identifier: MIT
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Why the last connect (or autostart change) failed, as screens switch on
// it. The codes a screen words itself have their own value; the others
// carry the text to show as it is.
namespace TunnelErrorCodeNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(TunnelErrorCode)
enum class TunnelErrorCode {
    None,
    NoServerSelected,
    CoreUnavailable,
    BiometricRequiredCanceled,
    NoNetworkPermission,
    // The core did not answer the start within the connect limit.
    StartTimedOut,
    // The core could not be called at all.
    StartFailed,
    // The core answered the start with an error text.
    CoreRejected,
    // The core refused to register or remove autostart.
    AutostartRejected,
};
Q_ENUM_NS(TunnelErrorCode)
} // namespace TunnelErrorCodeNs

using TunnelErrorCode = TunnelErrorCodeNs::TunnelErrorCode;

class TunnelError {
    Q_GADGET
    Q_PROPERTY(TunnelErrorCodeNs::TunnelErrorCode code READ code CONSTANT)
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(bool isSet READ isSet CONSTANT)

public:
    TunnelError() = default;

    static TunnelError noServerSelected();
    static TunnelError coreUnavailable();
    static TunnelError biometricRequiredCanceled();
    // The core's answer to a start: its codes get their value, any other
    // text is shown as the core wrote it.
    static TunnelError fromCoreAnswer(const QString &answer);
    static TunnelError startTimedOut(const QString &function, qint64 seconds);
    static TunnelError startFailed(const QString &reason);
    static TunnelError autostartRejected(const QString &answer);

    TunnelErrorCode code() const { return m_code; }
    // The text the log, the error reporter and screens without a wording
    // of their own use: the code's name for the coded ones.
    QString text() const { return m_text; }
    bool isSet() const { return m_code != TunnelErrorCode::None; }

    friend bool operator==(const TunnelError &, const TunnelError &) = default;

private:
    TunnelError(TunnelErrorCode code, QString text) : m_code(code), m_text(std::move(text)) { }

    TunnelErrorCode m_code = TunnelErrorCode::None;
    QString m_text;
};

Q_DECLARE_METATYPE(TunnelError)
