// SPDX-License-Identifier: MIT
#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// Asked by the tunnel holder before each connect: the app lock implements it
// (the user may require the operating system's verification to connect).
class ConnectVerifier {
public:
    virtual ~ConnectVerifier() = default;
    virtual bool requireBiometricOnConnect() const = 0;
    virtual QCoro::Task<bool> authenticateForConnect(QString reason) = 0;
};
