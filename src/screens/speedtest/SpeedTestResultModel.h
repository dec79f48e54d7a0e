// SPDX-License-Identifier: MIT
#pragma once

#include "services/speedtest/SpeedTestResult.h"
#include "util/RowListModel.h"

#include <QtQml/qqmlregistration.h>

// Speed test results as the screen lists them: title is the server's label,
// else its address; timestamp is the shown time text (speedTestTimestampText);
// error is "" for a success. A result is known by its time and server.
class SpeedTestResultModel : public RowListModel<SpeedTestResult>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by SpeedTestController")

public:
    enum Role {
        ServerLabelRole = Qt::UserRole + 1,
        ServerAddressRole,
        TitleRole,
        TimestampRole,
        DownloadMbpsRole,
        UploadMbpsRole,
        LatencyMsRole,
        JitterMsRole,
        ErrorRole
    };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    QHash<int, QByteArray> roleNames() const override;

protected:
    QString rowKey(const SpeedTestResult &row) const override;
    QVariant roleValue(const SpeedTestResult &row, int role) const override;
};
