// SPDX-License-Identifier: MIT
#include "BillingOpener.h"

#include "app/HalvexApp.h"
#include "services/account/AccountProvider.h"
#include "services/account/ErrorLogText.h"
#include "services/host/HostPlatform.h"
#include "util/ConsoleLog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>

BillingOpener::BillingOpener(QObject *parent) : QObject(parent) { }

QString BillingOpener::fallbackLink(const QString &defaultBaseUrl)
{
    // Trimming comes first so that trailing blanks cannot hide the suffix: " host/api " gives
    // "host".
    QString link = defaultBaseUrl.trimmed();
    if (link.endsWith(QLatin1String("/api")))
        link.chop(4);
    return link;
}

bool BillingOpener::isWebUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // The scheme alone is not enough: an http URL with an empty host is refused too.
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QCoro::Task<QUrl> BillingOpener::pageUrl(AccountProvider &account, QString path)
{
    const QUrl fallback(fallbackLink(account.defaultServerUrl()));
    if (!account.signedIn())
        co_return fallback;
    try {
        const WebHandoff handoff = co_await account.createWebHandoff(path);
        if (isWebUrl(handoff.handoffUrl))
            co_return handoff.handoffUrl;
        consoleLog(QStringLiteral("[account] web hand-off link is not an http(s) URL; using the fallback\n"));
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[account] web hand-off failed: ") + ErrorLogText::of(error) + QLatin1Char('\n'));
    }
    co_return fallback;
}

void BillingOpener::open(const QString &path)
{
    if (m_busy)
        return;
    m_busy = true;
    emit busyChanged();
    QCoro::connect(run(path), this, [] {});
}

QCoro::Task<void> BillingOpener::run(QString path)
{
    const QPointer<BillingOpener> self(this);
    HalvexApp *root = HalvexApp::fromEngine(qmlEngine(this));
    if (!root) {
        m_busy = false;
        emit busyChanged();
        co_return;
    }
    AccountProvider &account = root->account();
    HostPlatform &host = root->host();
    const QString fallback = fallbackLink(account.defaultServerUrl());
    const QUrl url = co_await pageUrl(account, path);
    if (!self)
        co_return;
    // Checked again because the fallback that pageUrl() may return has not been through
    // isWebUrl(); when the check fails, the host is not asked at all.
    const bool opened = isWebUrl(url) && host.openUrl(url);
    m_busy = false;
    emit busyChanged();
    if (opened) {
        // The local bool hides the signal of the same name, hence the explicit this.
        emit this->opened(url);
        co_return;
    }
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(fallback);
    emit failed(fallback);
}
