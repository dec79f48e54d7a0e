// SPDX-License-Identifier: MIT
#pragma once

#include "UsageByNode.h"
#include "UsageReport.h"

#include <QCoro/QCoroTask>
#include <QList>

class AccountProvider;

// The account's traffic figures for a period ("1d", "7d", "30d", "90d").
// Every failure reads as no data: the empty report, an empty row list.
class AccountUsage {
public:
    explicit AccountUsage(AccountProvider &account) : m_account(account) { }

    QCoro::Task<UsageReport> report(QString period) const;
    QCoro::Task<QList<UsageByNode>> byNode(QString period) const;

private:
    AccountProvider &m_account;
};
