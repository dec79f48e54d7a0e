// SPDX-License-Identifier: MIT
#pragma once

#include "AccountAccess.h"
#include "UsageByNode.h"
#include "UsageReport.h"

#include <QCoro/QCoroTask>
#include <QList>

// The account's traffic figures for a period ("1d", "7d", "30d", "90d").
// Every failure reads as no data: the empty report, an empty row list.
class AccountUsage
{
public:
    explicit AccountUsage(AccountAccess access) : m_access(std::move(access)) {}

    QCoro::Task<UsageReport> report(QString period) const;
    QCoro::Task<QList<UsageByNode>> byNode(QString period) const;

private:
    AccountAccess m_access;
};
