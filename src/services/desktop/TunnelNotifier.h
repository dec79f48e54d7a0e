// SPDX-License-Identifier: MIT
#pragma once

#include "services/tunnel/TunnelState.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>

class DesktopPreferences;
class LocalizedStrings;
class TunnelProvider;

// Turns the tunnel's changes into desktop notifications: connected,
// disconnected by the user (when asked for), dropped, a connect that failed
// with its reason, and the account moving a live connection to another server. A
// reconnect inside a connection is not news; nothing is shown while the
// window has the focus, as it shows the same thing.
class TunnelNotifier : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        // Shows one notification.
        std::function<void(const QString &title, const QString &body)> show;
        // True while the window has the focus.
        std::function<bool()> windowFocused;
        // "DE · Frankfurt" for a server, or the server itself; may wait
        // for the location catalogue (a connect at start comes before it).
        std::function<QCoro::Task<QString>(QString server)> locationOf;
    };

    TunnelNotifier(TunnelProvider &tunnel, DesktopPreferences &prefs, const LocalizedStrings &texts, Hooks hooks,
                   QObject *parent = nullptr);

private:
    void onTunnelChanged();
    void onServerReplaced(const QString &server);
    void notify(const QString &body);
    // Notifies with the text made from the server's label, unless the
    // connection it was about has ended by then.
    void notifyAbout(const QString &server, QString (LocalizedStrings::*format)(const QString &) const);
    QString failureReason() const;

    TunnelProvider &m_tunnel;
    DesktopPreferences &m_prefs;
    const LocalizedStrings &m_texts;
    Hooks m_hooks;
    TunnelState m_state;
    // Connected was announced and no end has been seen since.
    bool m_inConnection = false;
    // Moves on at every end of a connection: a label that arrives later
    // belongs to a connection no longer there.
    quint64 m_connection = 0;
};
