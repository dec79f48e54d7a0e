// SPDX-License-Identifier: MIT
#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// One connectivity check while connected: resolve a public host name.
class ConnectivityProbe {
public:
    enum class Outcome { Resolved, SocketFailure, OtherFailure };

    virtual ~ConnectivityProbe() = default;
    virtual QCoro::Task<Outcome> probe() = 0;
};

// Resolves the configured host through the system resolver.
class HostLookupProbe : public ConnectivityProbe {
public:
    explicit HostLookupProbe(QString hostName);
    QCoro::Task<Outcome> probe() override;

private:
    QString m_hostName;
};
