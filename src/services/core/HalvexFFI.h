// SPDX-License-Identifier: MIT
#pragma once

#include "services/core/CoreCallError.h"

#include <QLibrary>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

// The binding to the native core library. Opens the library on first need
// (by name through the system's search, then beside the executable, then in
// the installed core folder relative to the executable),
// resolves each export on first use and retries missing ones at every call.
// Calls are synchronous and may come from any thread; failures throw
// CoreCallError.
class HalvexFFI {
public:
    enum class Export {
        StartTunnel,
        StartDesktopVPN,
        StopTunnel,
        GetConnectionState,
        GetStats,
        GetListenAddr,
        SetKillSwitch,
        SetDNSUpstream,
        RefreshPolicy,
        GetPolicyStatus,
        SetPolicyCategoryEnabled,
        ClearPolicyCategoryOverride,
        SetUserPolicyOverlay,
        TestConnection,
        TestConnectionFull,
        InstallAutostart,
        UninstallAutostart,
        IsAutostartInstalled,
        RecoverNetworking,
        FreeString,
        Count
    };
    static const char *exportName(Export e);

    // libraryName without prefix or suffix ("halvex" → libhalvex.so / halvex.dll).
    // executableDir empty: the folder of the running executable.
    explicit HalvexFFI(QString libraryName = QStringLiteral("halvex"), QString executableDir = {});
    HalvexFFI(const HalvexFFI &) = delete;
    HalvexFFI &operator=(const HalvexFFI &) = delete;

    // The process-wide binding of the product.
    static HalvexFFI &shared();

    // Why the core cannot be used: the library did not open (its loader's
    // reason), or it lacks exports (their names).
    struct LoadProblem {
        QString libraryError;
        QStringList missingExports;
    };

    // Opens the library and looks up every export, so that a core that
    // cannot work is known before the first call; none when all is there.
    // Asked again, it tries again: a core installed meanwhile is taken.
    std::optional<LoadProblem> loadProblem();

    // Checks the core (loadProblem) and logs the outcome; never fails.
    void init();

    QString startTunnel(const QString &configJson);
    QString startDesktopVPN(const QString &configJson);
    QString stopTunnel();
    QString getConnectionState();
    QString getStats();
    QString getListenAddr();
    QString setKillSwitch(bool enabled);
    QString setDnsUpstream(const QString &upstream);
    QString refreshPolicy();
    QString getPolicyStatus();
    QString setPolicyCategoryEnabled(const QString &categoryId, bool enabled);
    QString clearPolicyCategoryOverride(const QString &categoryId);
    QString setUserPolicyOverlay(bool policyDisabled, const QString &overlayJson);
    QString testConnection(const QString &server, const QString &sni, const QString &fingerprint);
    QString testConnectionFull(const QString &server, const QString &sni, const QString &fingerprint,
                               const QString &transport, const QString &psk);
    QString installAutostart();
    QString uninstallAutostart();
    bool isAutostartInstalled();
    QString recoverNetworking();

private:
    QLibrary &library();
    void *resolve(Export e);
    template<typename Fn>
    Fn function(Export e)
    {
        return reinterpret_cast<Fn>(resolve(e));
    }
    QString takeString(Export e, char *result);

    QString m_libraryName;
    QString m_executableDir;
    QMutex m_mutex;
    std::unique_ptr<QLibrary> m_library;
    std::array<std::atomic<void *>, static_cast<size_t>(Export::Count)> m_functions{};
};
