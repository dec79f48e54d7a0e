// SPDX-License-Identifier: MIT
#include "DesktopCommands.h"

#include "app/HalvexApp.h"
#include "services/account/AccountProvider.h"
#include "services/desktop/LinkInbox.h"
#include "services/tunnel/TunnelProvider.h"

#include <QJsonDocument>
#include <QMetaEnum>
#include <QQuickWindow>

namespace {

// Lowercases the enumerator's own name, so Connected becomes "connected". Renaming an enumerator
// therefore changes the text callers receive. A value outside the enum has no key and gives an
// empty string.
QString stateName(TunnelState state)
{
    const char *key = QMetaEnum::fromType<TunnelState>().valueToKey(int(state));
    return QString::fromLatin1(key).toLower();
}

} // namespace

// Each command is answered with the status, read right after the command's call returns. Connect
// and Disconnect are not awaited here, so the reported state may still be a passing one.
QByteArray DesktopCommands::answer(const InstanceRequest &request)
{
    TunnelProvider &tunnel = m_root.tunnel();
    switch (request.command) {
    case InstanceRequest::Command::Show:
        bringToFront();
        break;
    case InstanceRequest::Command::OpenLink:
        // The link is handed over before the window comes forward, and is delivered even when
        // there is no window.
        m_root.links().deliver(request.link);
        bringToFront();
        break;
    case InstanceRequest::Command::Connect:
        tunnel.connectFromUi();
        break;
    case InstanceRequest::Command::Disconnect:
        tunnel.disconnectFromUi();
        break;
    case InstanceRequest::Command::Status:
        break;
    }
    // Compact output has no line breaks, and those inside strings are escaped, so the answer stays
    // one line.
    return QJsonDocument(status()).toJson(QJsonDocument::Compact);
}

QJsonObject DesktopCommands::status() const
{
    TunnelProvider &tunnel = m_root.tunnel();
    AccountProvider &account = m_root.account();
    // With no window showing them the counters are sampled only every few
    // seconds; the caller gets the core's figures of now.
    tunnel.refreshStats();
    QJsonObject status{
        {QStringLiteral("running"), true},
        {QStringLiteral("signed_in"), account.signedIn()},
        {QStringLiteral("state"), stateName(tunnel.state())},
        {QStringLiteral("bytes_up"), tunnel.bytesUp()},
        {QStringLiteral("bytes_down"), tunnel.bytesDown()},
    };
    // Without an active configuration the server, country and city keys are left out, not sent
    // empty. A server the account cannot place gives "server" alone.
    if (const std::optional<TunnelConfig> config = tunnel.activeConfig()) {
        status.insert(QStringLiteral("server"), config->server);
        const QVariantMap location = account.locationPathForHost(config->server).toMap();
        if (!location.isEmpty()) {
            status.insert(QStringLiteral("country"), location.value(QStringLiteral("countryCode")).toString());
            status.insert(QStringLiteral("city"), location.value(QStringLiteral("cityName")).toString());
        }
    }
    // The state is checked as well as the time, so a start time is told only while connected. It
    // is written in UTC, ending in Z.
    if (tunnel.state() == TunnelState::Connected && tunnel.connectedSince().isValid())
        status.insert(QStringLiteral("connected_since"), tunnel.connectedSince().toUTC().toString(Qt::ISODate));
    return status;
}

void DesktopCommands::bringToFront()
{
    QQuickWindow *window = m_root.window();
    if (!window)
        return;
    // Only a minimised or hidden window is shown anew; calling showNormal on a visible maximised
    // one would shrink it.
    if (window->visibility() == QWindow::Minimized || !window->isVisible())
        window->showNormal();
    window->raise();
    // Raising changes the stacking order only; keyboard focus has to be requested separately, and
    // the window system may decline.
    window->requestActivate();
}
