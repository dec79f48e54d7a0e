// SPDX-License-Identifier: MIT
#include "SpeedTestSample.h"

#include "services/account/OrderedJsonObject.h"

namespace {

const QString kDownload = QStringLiteral("download_mbps");
const QString kDownloadPeak = QStringLiteral("download_peak_mbps");
const QString kUpload = QStringLiteral("upload_mbps");
const QString kUploadPeak = QStringLiteral("upload_peak_mbps");
const QString kLatency = QStringLiteral("latency_ms");
const QString kJitter = QStringLiteral("jitter_ms");
const QString kError = QStringLiteral("error");

double numberOrZero(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    return value.isDouble() ? value.toDouble() : 0.0;
}

} // namespace

SpeedTestSample SpeedTestSample::failure(const QString &error)
{
    SpeedTestSample sample;
    sample.error = error;
    return sample;
}

QByteArray SpeedTestSample::toJson() const
{
    OrderedJsonObject json;
    json.insert(kDownload, downloadMbps);
    json.insert(kDownloadPeak, downloadPeakMbps);
    json.insert(kUpload, uploadMbps);
    json.insert(kUploadPeak, uploadPeakMbps);
    json.insert(kLatency, latencyMs);
    json.insert(kJitter, jitterMs);
    if (error)
        json.insert(kError, *error);
    return json.toJson();
}

SpeedTestSample SpeedTestSample::fromJson(const QJsonObject &json)
{
    SpeedTestSample sample;
    sample.downloadMbps = numberOrZero(json, kDownload);
    sample.downloadPeakMbps = numberOrZero(json, kDownloadPeak);
    sample.uploadMbps = numberOrZero(json, kUpload);
    sample.uploadPeakMbps = numberOrZero(json, kUploadPeak);
    sample.latencyMs = numberOrZero(json, kLatency);
    sample.jitterMs = numberOrZero(json, kJitter);
    const QJsonValue error = json.value(kError);
    if (error.isString())
        sample.error = error.toString();
    return sample;
}
