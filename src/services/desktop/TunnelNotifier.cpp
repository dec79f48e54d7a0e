// SPDX-License-Identifier: MIT
#include "TunnelNotifier.h"

#include "LocalizedStrings.h"
#include "services/desktop/DesktopPreferences.h"
#include "services/tunnel/TunnelProvider.h"

// Compares the tunnel's state with the last one seen and turns certain transitions into
// notifications. A text that names a server may have to wait for its label; at most one such text
// is pending, and it goes out early, with the label known by then, when another server text or the
// end of the connection comes first. What is shown passes through notify, which applies the
// preference and the focus check at that moment. A tunnel already connected at construction counts
// as announced.
TunnelNotifier::TunnelNotifier(TunnelProvider &tunnel, DesktopPreferences &prefs, const LocalizedStrings &texts,
                               Hooks hooks, QObject *parent)
    : QObject(parent), m_tunnel(tunnel), m_prefs(prefs), m_texts(texts), m_hooks(std::move(hooks)),
      m_state(tunnel.state()), m_inConnection(tunnel.state() == TunnelState::Connected)
{
    connect(&tunnel, &TunnelProvider::changed, this, &TunnelNotifier::onTunnelChanged);
    connect(&tunnel, &TunnelProvider::activeServerReplaced, this, &TunnelNotifier::onServerReplaced);
}

void TunnelNotifier::onTunnelChanged()
{
    const TunnelState previous = m_state;
    const TunnelState now = m_tunnel.state();
    if (now == previous)
        return;
    m_state = now;
    // What the connection's start had to say comes before its end.
    if (now == TunnelState::Disconnected || now == TunnelState::Error)
        flushPending();
    switch (now) {
    case TunnelState::Connected:
        // Connected, Connecting, Connected leaves the flag set, so the second Connected is silent;
        // only Disconnected and Error clear it.
        if (!m_inConnection) {
            m_inConnection = true;
            const std::optional<TunnelConfig> config = m_tunnel.activeConfig();
            notifyAbout(config ? config->server : QString(), &LocalizedStrings::formatNotifyConnected);
        }
        break;
    case TunnelState::Disconnected:
        // The previous state tells the two ends apart: coming from Disconnecting is a requested
        // stop, anything else a drop. An attempt that goes from Connecting to Disconnected without
        // having been connected shows nothing.
        if (previous == TunnelState::Disconnecting) {
            if (m_inConnection && m_prefs.notifyOnUserDisconnect())
                notify(m_texts.notifyDisconnected());
        } else if (m_inConnection) {
            notify(m_texts.formatNotifyDropped(m_texts.notifyDisconnected()));
        }
        m_inConnection = false;
        break;
    case TunnelState::Error:
        // Only a connect attempt ends in this state: the tunnel never came
        // up, which is not a connection that dropped.
        notify(m_texts.formatNotifyConnectFailed(failureReason()));
        m_inConnection = false;
        break;
    case TunnelState::Connecting:
    case TunnelState::Disconnecting:
        break;
    }
}

// The reason as the window words it (TunnelFailureText.qml), not the
// holder's code.
QString TunnelNotifier::failureReason() const
{
    const TunnelError &error = m_tunnel.lastErrorValue();
    switch (error.code()) {
    case TunnelErrorCode::NoNetworkPermission:
        return m_texts.noNetworkPermission();
    case TunnelErrorCode::BiometricRequiredCanceled:
        return m_texts.biometricRequiredCanceled();
    case TunnelErrorCode::CoreUnavailable:
        return m_texts.coreUnavailable();
    default:
        return error.text().isEmpty() ? m_texts.tunnelStateError() : error.text();
    }
}

void TunnelNotifier::onServerReplaced(const QString &server)
{
    if (m_tunnel.state() == TunnelState::Connected)
        notifyAbout(server, &LocalizedStrings::formatNotifyServerChanged);
}

void TunnelNotifier::notifyAbout(const QString &server, Format format)
{
    // There is room for one pending text, so an earlier one is sent before it would be
    // overwritten, which also keeps the order.
    flushPending();
    if (server.isEmpty() || !m_hooks.locationOf) {
        notify((m_texts.*format)(labelNow(server)));
        return;
    }
    // The number ties a label to its request. If request 1 was flushed and request 2 is waiting,
    // the late label for 1 finds number 2 and is ignored, so no text appears twice.
    const quint64 request = ++m_labelRequests;
    // Filled before the hook is called, so the callback finds its request however soon the label
    // comes.
    m_pending = PendingLabel{request, server, format};
    QCoro::connect(m_hooks.locationOf(server), this, [this, request](const QString &label) {
        if (!m_pending || m_pending->request != request)
            return;
        const Format pendingFormat = m_pending->format;
        m_pending.reset();
        notify((m_texts.*pendingFormat)(label));
    });
}

void TunnelNotifier::flushPending()
{
    if (!m_pending)
        return;
    const PendingLabel pending = *m_pending;
    // Cleared before notify runs the hooks, so a call back into this object cannot send the same
    // text again.
    m_pending.reset();
    notify((m_texts.*pending.format)(labelNow(pending.server)));
}

QString TunnelNotifier::labelNow(const QString &server) const
{
    return m_hooks.labelNow && !server.isEmpty() ? m_hooks.labelNow(server) : server;
}

void TunnelNotifier::notify(const QString &body)
{
    // Without a windowFocused hook the window counts as unfocused, and the notification is shown.
    if (!m_prefs.notificationsEnabled() || (m_hooks.windowFocused && m_hooks.windowFocused()))
        return;
    m_hooks.show(QStringLiteral("Halvex"), body);
}
