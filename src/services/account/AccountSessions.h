// SPDX-License-Identifier: MIT
#pragma once

#include "DeviceSession.h"

#include <QCoro/QCoroTask>
#include <QList>

class AccountProvider;

// The account's signed-in sessions. Every failure of a listing reads as an
// empty list, and of an ending as false; neither ends this client's own
// session (only the profile pull and the configuration refresh do).
class AccountSessions {
public:
    explicit AccountSessions(AccountProvider &account) : m_account(account) { }

    QCoro::Task<QList<DeviceSession>> list() const;
    QCoro::Task<bool> revoke(QString id) const;

private:
    AccountProvider &m_account;
};
