// SPDX-License-Identifier: MIT
// The account server's lists of devices and sessions and its usage figures,
// as the screens get them: the first byte picks the answer, the rest is the
// response body, read the way the service reads it (the record lists under
// "devices", "sessions" and "rows", the report as a whole), then taken
// through the figures the usage screen shows.
#include "FuzzRecords.h"

#include "screens/devices/SessionPlatform.h"
#include "screens/stats/UsageFigures.h"
#include "services/account/DeviceSession.h"
#include "services/account/TunnelDevice.h"
#include "services/account/UsageByNode.h"
#include "services/account/UsageReport.h"

#include <cstdlib>

using namespace FuzzRecords;

namespace {

template<typename Record>
std::optional<QList<Record>> listOf(const QJsonObject &json, const QString &key)
{
    return attempt([&] {
        QList<Record> records;
        for (const QJsonObject &entry : JsonFields::optionalObjectList(json, key))
            records.append(Record::fromJson(entry));
        return records;
    });
}

void checkFigures(const UsageReport &report)
{
    const UsageFigures::Quota quota = UsageFigures::quotaOf(report);
    if (quota.fraction < 0 || quota.fraction > 1 || (quota.warning && !quota.limited))
        std::abort();
    QList<qint64> values;
    for (const UsagePoint &point : report.series) {
        if (!point.ts.isValid())
            std::abort();
        values.append(point.bytes);
    }
    const QSizeF box(320, 80);
    for (const QRectF &bar : UsageFigures::barRects(values, box)) {
        // Every bar stands on the bottom edge inside the box, at least 1 tall.
        if (!(bar.height() >= 1) || bar.bottom() != box.height() || bar.left() < 0 || bar.right() > box.width() + 1e-6)
            std::abort();
    }
    if (UsageFigures::formatBytes(report.totalBytes).isEmpty())
        std::abort();
}

void checkRows(const QList<UsageByNode> &rows)
{
    const QList<UsageFigures::NodeRow> top = UsageFigures::topNodes(rows);
    if (top.size() > 20 || top.size() > rows.size())
        std::abort();
    for (int i = 0; i < top.size(); ++i) {
        if (top[i].fraction < 0 || top[i].fraction > 1 || (i > 0 && top[i - 1].bytes < top[i].bytes))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::optional<QJsonObject> json = object(bytes(data + 1, size - 1));
    if (!json)
        return 0;
    switch (data[0] % 4) {
    case 0:
        if (const auto devices = listOf<TunnelDevice>(*json, QStringLiteral("devices"))) {
            for (const TunnelDevice &device : *devices) {
                if (device.id.isNull() || !device.lastSeen.isValid())
                    std::abort();
            }
        }
        break;
    case 1:
        if (const auto sessions = listOf<DeviceSession>(*json, QStringLiteral("sessions"))) {
            for (const DeviceSession &session : *sessions) {
                if (!session.ageFrom().isValid() || sessionPlatformIcon(session.userAgent).isEmpty())
                    std::abort();
            }
        }
        break;
    case 2:
        if (const auto report = attempt([&] { return UsageReport::fromJson(*json); }))
            checkFigures(*report);
        break;
    case 3:
        if (const auto rows = listOf<UsageByNode>(*json, QStringLiteral("rows")))
            checkRows(*rows);
        break;
    }
    return 0;
}
