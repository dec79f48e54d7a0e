// SPDX-License-Identifier: MIT
#include "SpeedTestResultModel.h"

#include "SpeedTestTimestampText.h"

SpeedTestResultModel::SpeedTestResultModel(QObject *parent) : CountedListModel(parent), m_rows(*this, keyOf) { }

QHash<int, QByteArray> SpeedTestResultModel::roleNames() const
{
    return {{ServerLabelRole, "serverLabel"}, {ServerAddressRole, "serverAddress"}, {TitleRole, "title"},
            {TimestampRole, "timestamp"},     {DownloadMbpsRole, "downloadMbps"},   {UploadMbpsRole, "uploadMbps"},
            {LatencyMsRole, "latencyMs"},     {JitterMsRole, "jitterMs"},           {ErrorRole, "error"}};
}

QString SpeedTestResultModel::keyOf(const SpeedTestResult &row)
{
    return row.timestamp.toString(Qt::ISODateWithMs) + QLatin1Char(' ') + row.serverAddress;
}

QVariant SpeedTestResultModel::roleValue(int index, int role) const
{
    const SpeedTestResult &row = m_rows.at(index);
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
