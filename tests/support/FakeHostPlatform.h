// SPDX-License-Identifier: MIT
#pragma once

#include "services/host/HostPlatform.h"

#include <QDir>
#include <QUrl>

// A host whose answers a test sets; stands in for Windows where a test
// checks the Windows strings.
class FakeHostPlatform : public HostPlatform {
    Q_OBJECT
public:
    QString hostTag = QStringLiteral("windows");
    QString label = QStringLiteral("Windows");
    QString folder = QDir::tempPath();
    std::optional<QString> machine;
    Brightness brightness = Brightness::Unknown;
    QList<bool> titleBarCalls;
    bool authAvailable = false;
    bool authAnswer = false;
    int authCalls = 0;
    // How often the host was asked to look at local authentication again.
    int authRefreshes = 0;
    // Kinds of verification the user has enrolled; none means biometric
    // unlock cannot be offered.
    QStringList enrolledKinds;
    // What openUrl answers, and every URL it was asked to open.
    bool browserOpens = true;
    QList<QUrl> openedUrls;

    QString tag() const override { return hostTag; }
    QString deviceLabel() const override { return label; }
    QString coreLogPath() const override { return folder + QStringLiteral("/halvex/halvex.log"); }
    QString appSupportDir() const override { return folder + QStringLiteral("/support"); }
    QString downloadsDir() const override { return folder + QStringLiteral("/Downloads"); }
    QString documentsDir() const override { return folder + QStringLiteral("/Documents"); }
    std::optional<QString> machineId() const override { return machine; }
    Brightness systemBrightness() const override { return brightness; }
    void setTitleBarDark(QWindow *, bool dark) override { titleBarCalls.append(dark); }
    bool localAuthAvailable() const override { return authAvailable; }
    QStringList enrolledLocalAuthKinds() const override { return enrolledKinds; }
    void refreshLocalAuth() override { ++authRefreshes; }
    QCoro::Task<bool> authenticateLocally(QString) override
    {
        ++authCalls;
        co_return authAnswer;
    }

    // Every notification shown, as "title|body". Without a service of its
    // own (as on Windows) they go to the tray icon instead.
    QStringList notifications;
    bool notificationService = true;
    bool showNotification(const QString &title, const QString &body) override
    {
        if (!notificationService)
            return false;
        notifications.append(title + QLatin1Char('|') + body);
        return true;
    }

    bool openUrl(const QUrl &url) override
    {
        openedUrls.append(url);
        return browserOpens;
    }

    // Local authentication becomes usable (or not) after a look of the host.
    void setLocalAuth(bool available, QStringList kinds)
    {
        authAvailable = available;
        enrolledKinds = std::move(kinds);
        emit localAuthChanged();
    }

    void emitWake() { emit wokeUp(); }
    void emitSleep() { emit willSleep(); }
};
