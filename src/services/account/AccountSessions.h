// SPDX-License-Identifier: MIT
#pragma once

#include "AccountAccess.h"
#include "DeviceSession.h"

#include <QCoro/QCoroTask>
#include <QList>

// The account's signed-in sessions. Every failure of a listing reads as an
// empty list, and of an ending as false; neither ends this client's own
// session (only the profile pull and the configuration refresh do).
class AccountSessions
{
public:
    explicit AccountSessions(AccountAccess access) : m_access(std::move(access)) {}

    QCoro::Task<QList<DeviceSession>> list() const;
    QCoro::Task<bool> revoke(QString id) const;

private:
    AccountAccess m_access;
};
