// SPDX-License-Identifier: MIT
#include "SpeedTestResultModel.h"

#include "SpeedTestTimestampText.h"

QHash<int, QByteArray> SpeedTestResultModel::roleNames() const
{
    return {{ServerLabelRole, "serverLabel"},   {ServerAddressRole, "serverAddress"},
            {TitleRole, "title"},               {TimestampRole, "timestamp"},
            {DownloadMbpsRole, "downloadMbps"}, {UploadMbpsRole, "uploadMbps"},
            {LatencyMsRole, "latencyMs"},       {JitterMsRole, "jitterMs"},
            {ErrorRole, "error"}};
}

QString SpeedTestResultModel::rowKey(const SpeedTestResult &row) const
{
    return row.timestamp.toString(Qt::ISODateWithMs) + QLatin1Char(' ') + row.serverAddress;
}

QVariant SpeedTestResultModel::roleValue(const SpeedTestResult &row, int role) const
{
    switch (role) {
    case ServerLabelRole:
        return row.serverLabel;
    case ServerAddressRole:
        return row.serverAddress;
    case TitleRole:
        return row.serverLabel.isEmpty() ? row.serverAddress : row.serverLabel;
    case TimestampRole:
        return speedTestTimestampText(row.timestamp);
    case DownloadMbpsRole:
        return row.sample.downloadMbps;
    case UploadMbpsRole:
        return row.sample.uploadMbps;
    case LatencyMsRole:
        return row.sample.latencyMs;
    case JitterMsRole:
        return row.sample.jitterMs;
    case ErrorRole:
        return row.sample.error.value_or(QString());
    default:
        return {};
    }
}
