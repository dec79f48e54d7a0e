// SPDX-License-Identifier: MIT
#pragma once

#include "services/account/UserAgentClient.h"
#include "services/update/UpdateCheckState.h"
#include "services/update/UpdateInfo.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class PreferencesStore;
class SharedOperation;
class UpdateService;

// Spacing of the automatic checks and the services' header limit; tests
// shorten them.
struct UpdateTiming {
    std::chrono::milliseconds checkSpacing{std::chrono::hours(6)};
    std::chrono::milliseconds headerLimit{UserAgentClient::DefaultHeaderLimit};
};

// Whether a newer client exists for this platform: asks the account server
// at most every six hours by itself (on a new server address and on every
// return to the foreground) and on demand from the settings row, remembers
// the newer version found and the one the user hid with "Later".
//
// The client's own version and platform tag come from UserAgent; an unknown
// version ("0.0.0") is never offered an update. A check that is already
// running is joined, never started twice.
class UpdateProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application root")
    // {"version", "url"} or null.
    Q_PROPERTY(QVariant info READ infoValue NOTIFY changed)
    Q_PROPERTY(QVariant bannerInfo READ bannerInfoValue NOTIFY changed)
    Q_PROPERTY(UpdateCheckState state READ state NOTIFY changed)

public:
    using Clock = std::function<QDateTime()>;
    // Opens a URL in the system browser; false when it could not.
    using UrlOpener = std::function<bool(const QUrl &)>;
    using Timing = UpdateTiming;

    static inline const QString LastCheckKey = QStringLiteral("update_last_check_ms");
    static inline const QString SnoozedVersionKey = QStringLiteral("update_snoozed_version");

    // clock: the local time (QDateTime::currentDateTime when empty);
    // opener: QDesktopServices::openUrl when empty.
    explicit UpdateProvider(PreferencesStore &preferences, Clock clock = {}, Timing timing = {}, UrlOpener opener = {},
                            QObject *parent = nullptr);
    ~UpdateProvider() override;

    // Follows the account's API base URL: a new non-empty address (trimmed)
    // gets a new service and a check when one is due.
    void attachAccount(const QString &serverUrl);
    // Called by the application root; a return to the foreground checks
    // when one is due.
    void didChangeAppLifecycleState(Qt::ApplicationState state);

    // Checks when there was no successful check in the last six hours.
    // Failures are dropped: the next trigger asks again.
    QCoro::Task<void> maybeCheck();
    // Checks at once for the settings row and moves `state` through
    // checking to available, upToDate or error. Never throws.
    QCoro::Task<void> checkNow();
    Q_INVOKABLE void checkNowFromUi();
    // Hides the known update's version from the banner, across restarts.
    Q_INVOKABLE void snooze();

    // Opens the known update's download page (see downloadPageUrl); false
    // when no update is known or the page is not an http(s) URL.
    Q_INVOKABLE bool openDownloadPage(const QString &webOrigin, const QString &languageCode);
    // The update's own URL, or <webOrigin>/<language>/download when it has
    // none; an empty QUrl unless the result is an absolute http or https URL.
    static QUrl downloadPageUrl(const UpdateInfo &info, const QString &webOrigin, const QString &languageCode);

    std::optional<UpdateInfo> info() const { return m_info; }
    // The known update unless its version is the snoozed one.
    std::optional<UpdateInfo> bannerInfo() const;
    UpdateCheckState state() const { return m_state; }
    std::optional<QDateTime> lastCheck() const { return m_lastCheck; }
    std::optional<QString> snoozedVersion() const { return m_snoozedVersion; }
    bool prefsLoaded() const { return m_prefsLoaded; }
    bool checking() const { return m_checking; }
    // The address the current service asks, none before the first one.
    std::optional<QString> serviceAddress() const;

    QVariant infoValue() const;
    QVariant bannerInfoValue() const;

signals:
    void changed();

private:
    void loadPrefs();
    bool checkDue() const;
    void startMaybeCheck();
    // True when the server was asked (or a running check joined); false
    // when there is no service or the platform has no updates.
    QCoro::Task<bool> check();
    void takeAnswer(const std::optional<UpdateInfo> &latest);

    PreferencesStore &m_preferences;
    Clock m_clock;
    Timing m_timing;
    UrlOpener m_opener;

    std::shared_ptr<UpdateService> m_service;
    std::optional<UpdateInfo> m_info;
    std::optional<QString> m_snoozedVersion;
    UpdateCheckState m_state = UpdateCheckState::Idle;
    std::optional<QDateTime> m_lastCheck;
    bool m_prefsLoaded = false;
    bool m_checking = false;
    QPointer<SharedOperation> m_running;
};
