// SPDX-License-Identifier: MIT
#pragma once

#include "services/core/ConnectionTestResult.h"
#include "services/core/HalvexFFI.h"
#include "services/core/StatsSubscription.h"
#include "services/tunnel/TunnelConfig.h"
#include "services/tunnel/TunnelStats.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <optional>

// The asynchronous face of the core. Blocking calls run each on a worker
// thread of their own; quick queries run at once on the calling (UI)
// thread. Results of "none or error text" are std::nullopt on success.
// Operations whose failure "propagates" throw CoreCallError.
class HalvexBridge : public QObject {
    Q_OBJECT
public:
    explicit HalvexBridge(HalvexFFI &ffi, QObject *parent = nullptr);

    // Worker calls.
    QCoro::Task<std::optional<QString>> startTunnel(TunnelConfig config);
    QCoro::Task<std::optional<QString>> startDesktopVPN(TunnelConfig config);
    QCoro::Task<std::optional<QString>> stopTunnel();
    QCoro::Task<std::optional<QString>> setKillSwitch(bool enabled);
    QCoro::Task<std::optional<QString>> setDnsUpstream(QString upstream);
    QCoro::Task<std::optional<QString>> installAutostart();
    QCoro::Task<std::optional<QString>> uninstallAutostart();
    QCoro::Task<std::optional<QString>> refreshPolicy();
    QCoro::Task<ConnectionTestResult> testConnection(QString server, QString sni, QString fingerprint, QString psk = {},
                                                     QString transport = {});
    QCoro::Task<void> recoverNetworking();

    // Interface-thread queries.
    std::optional<TunnelStats> getStats();
    QString getListenAddr();
    QString getConnectionState();
    bool isAutostartInstalled();
    QString getPolicyStatus();
    std::optional<QString> setPolicyCategoryEnabled(const QString &categoryId, bool enabled);
    std::optional<QString> clearPolicyCategoryOverride(const QString &categoryId);
    std::optional<QString> setUserPolicyOverlay(bool policyDisabled, const QString &overlayJson);

    // Why the core cannot be used, looked at afresh (HalvexFFI::loadProblem).
    std::optional<HalvexFFI::LoadProblem> coreProblem() { return m_ffi.loadProblem(); }

    // A new statistics stream owned by `owner`; delete it to cancel.
    StatsSubscription *statsStream(QObject *owner, std::chrono::milliseconds period = std::chrono::seconds(1));

    // Decodes the core's connection-test text (exposed for tests).
    static ConnectionTestResult decodeConnectionTest(const QString &text);
    // Decodes the core's statistics text: none for "" or "{}", text that is
    // not a JSON object, or a member of the wrong kind.
    static std::optional<TunnelStats> decodeStats(const QString &text);

private:
    QCoro::Task<std::optional<QString>> statusOnWorker(std::function<QString()> call);

    HalvexFFI &m_ffi;
};
