// SPDX-License-Identifier: MIT
#include "StatsController.h"

#include "l10n/L10n.h"
#include "services/account/AccountProvider.h"
#include "services/account/JsonFields.h"

#include <QQmlEngine>

StatsController::StatsController(QObject *parent) : LoadingController(parent), m_rows(new UsageNodeModel(this)) { }

void StatsController::setPeriod(const QString &period)
{
    if (period == m_period)
        return;
    m_period = period;
    emit periodChanged();
    reload();
}

QVariantList StatsController::points() const
{
    QVariantList values;
    // Passed as doubles, the number type of QML; byte counts above 2^53 lose their lowest digits.
    for (const UsagePoint &point : m_report.series)
        values.append(static_cast<double>(point.bytes));
    return values;
}

QString StatsController::formatBytes(double bytes)
{
    // From QML: any number may come, and only one that fits is converted.
    return UsageFigures::formatBytes(JsonFields::truncatedInteger(bytes).value_or(0));
}

QLocale StatsController::uiLocale() const
{
    // There is no engine for an object created outside QML; dates are then formatted in English.
    QQmlEngine *engine = qmlEngine(this);
    L10n *l10n = engine ? L10n::fromEngine(engine) : nullptr;
    return QLocale(l10n ? l10n->languageCode() : QStringLiteral("en"));
}

QCoro::Task<LoadingController::Apply> StatsController::fetch(AccountProvider &account)
{
    const QPointer<StatsController> self(this);
    const quint64 load = generation();
    const QString period = m_period;
    UsageReport report = co_await account.getUsage(period);
    // Closed or superseded meanwhile: the rows are not worth asking for.
    if (!self || !isCurrent(load))
        co_return Apply();
    const QList<UsageByNode> nodes = co_await account.getUsageByNode(period);
    if (!self)
        co_return Apply();

    const QLocale locale = uiLocale();
    QStringList texts;
    for (const UsagePoint &point : report.series) {
        const QDateTime local = point.ts.toLocalTime();
        const QString when = period == QLatin1String("1d") ? locale.toString(local, QLocale::ShortFormat)
                                                           : locale.toString(local.date(), QLocale::ShortFormat);
        texts.append(when + QStringLiteral(": ") + UsageFigures::formatBytes(point.bytes));
    }
    const QList<UsageFigures::NodeRow> rows = UsageFigures::topNodes(nodes);
    co_return [this, report, texts, rows] {
        m_report = report;
        m_quota = UsageFigures::quotaOf(report);
        m_pointTexts = texts;
        m_rows->replaceRows(rows);
    };
}
