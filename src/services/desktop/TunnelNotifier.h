// SPDX-License-Identifier: MIT
#pragma once

#include "services/tunnel/TunnelState.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class DesktopPreferences;
class LocalizedStrings;
class TunnelProvider;

// Turns the tunnel's changes into desktop notifications: connected,
// disconnected by the user (when asked for), dropped, a connect that failed
// with its reason, and the account moving a live connection to another server. A
// reconnect inside a connection is not news; nothing is shown while the
// window has the focus, as it shows the same thing.
class TunnelNotifier : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Shows one notification.
        std::function<void(const QString &title, const QString &body)> show;
        // True while the window has the focus.
        std::function<bool()> windowFocused;
        // "DE · Frankfurt" for a server, or the server itself; may wait
        // for the location catalogue (a connect at start comes before it).
        std::function<QCoro::Task<QString>(QString server)> locationOf;
        // The same, as far as it is known now.
        std::function<QString(const QString &server)> labelNow;
    };

    TunnelNotifier(TunnelProvider &tunnel, DesktopPreferences &prefs, const LocalizedStrings &texts, Hooks hooks,
                   QObject *parent = nullptr);

private:
    void onTunnelChanged();
    void onServerReplaced(const QString &server);
    void notify(const QString &body);
    using Format = QString (LocalizedStrings::*)(const QString &) const;
    // Notifies with the text made from the server's label once it is
    // known; a later notification sends it first, with the label known then.
    void notifyAbout(const QString &server, Format format);
    void flushPending();
    QString labelNow(const QString &server) const;
    QString failureReason() const;

    TunnelProvider &m_tunnel;
    DesktopPreferences &m_prefs;
    const LocalizedStrings &m_texts;
    Hooks m_hooks;
    TunnelState m_state;
    // Connected was announced and no end has been seen since.
    bool m_inConnection = false;
    struct PendingLabel {
        quint64 request = 0;
        QString server;
        Format format = nullptr;
    };
    // The notification waiting for its server's label.
    std::optional<PendingLabel> m_pending;
    quint64 m_labelRequests = 0;
};
