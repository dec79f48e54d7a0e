// SPDX-License-Identifier: MIT
#pragma once

#include "TunnelDevice.h"

#include <QCoro/QCoroTask>
#include <QList>

class AccountProvider;

// The machines registered to the account. A failed listing reaches the
// caller (the devices screen shows its text); a failed removal is false.
class AccountDevices {
public:
    explicit AccountDevices(AccountProvider &account) : m_account(account) { }

    // Empty without a service or a session.
    QCoro::Task<QList<TunnelDevice>> list() const;
    // False without a service or a session, and on any failure.
    QCoro::Task<bool> remove(QString id) const;

private:
    AccountProvider &m_account;
};
