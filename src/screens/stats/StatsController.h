// SPDX-License-Identifier: MIT
#pragma once

#include "UsageFigures.h"
#include "UsageNodeModel.h"
#include "widgets/LoadingController.h"

#include <QLocale>
#include <QVariantList>

// The usage screen's data for the selected period ("7d" at first): the
// report, then the per-server rows, as one load; choosing another period
// starts a new load and only the newest one is shown. Every failure reads
// as no data (the empty report, no rows).
class StatsController : public LoadingController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString period READ period WRITE setPeriod NOTIFY periodChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(QString plan READ plan NOTIFY changed)
    Q_PROPERTY(bool limited READ limited NOTIFY changed)
    Q_PROPERTY(QString limitText READ limitText NOTIFY changed)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(bool warning READ warning NOTIFY changed)
    // The period the shown report answers (the selected one once loaded).
    Q_PROPERTY(QString reportPeriod READ reportPeriod NOTIFY changed)
    // Bytes of each bar, as numbers.
    Q_PROPERTY(QVariantList points READ points NOTIFY changed)
    // "<date>: <bytes>" of each bar, in the UI language.
    Q_PROPERTY(QStringList pointTexts READ pointTexts NOTIFY changed)
    // The usage by server, at most 20 rows.
    Q_PROPERTY(UsageNodeModel *rows READ rows CONSTANT)

public:
    explicit StatsController(QObject *parent = nullptr);

    QString period() const { return m_period; }
    // Picking the selected period again does nothing.
    void setPeriod(const QString &period);
    QString totalText() const { return UsageFigures::formatBytes(m_report.totalBytes); }
    QString plan() const { return m_report.plan; }
    bool limited() const { return m_quota.limited; }
    QString limitText() const { return UsageFigures::formatBytes(m_quota.limit); }
    QString remainingText() const { return UsageFigures::formatBytes(m_report.quotaRemaining); }
    double fraction() const { return m_quota.fraction; }
    bool warning() const { return m_quota.warning; }
    QString reportPeriod() const { return m_report.period; }
    QVariantList points() const;
    QStringList pointTexts() const { return m_pointTexts; }
    UsageNodeModel *rows() const { return m_rows; }

    Q_INVOKABLE static QString formatBytes(double bytes);

signals:
    void periodChanged();

protected:
    QCoro::Task<Apply> fetch(AccountProvider &account) override;

private:
    QLocale uiLocale() const;

    QString m_period = QStringLiteral("7d");
    UsageReport m_report = UsageReport::empty(QStringLiteral("7d"));
    UsageFigures::Quota m_quota;
    QStringList m_pointTexts;
    UsageNodeModel *m_rows;
};
