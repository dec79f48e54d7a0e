// SPDX-License-Identifier: MIT
#include "SpeedTestSample.h"

#include "services/speedtest/SpeedTestJsonText.h"

namespace {

// Turns a sample into JSON and back, with one set of key constants for both directions so that
// writer and reader cannot drift apart. Writing lists the numbers first and adds the error last.
// Reading starts from a default sample and fills in what it finds, so a partial object still gives
// a complete sample.
constexpr QLatin1StringView kDownload("download_mbps");
constexpr QLatin1StringView kDownloadPeak("download_peak_mbps");
constexpr QLatin1StringView kUpload("upload_mbps");
constexpr QLatin1StringView kUploadPeak("upload_peak_mbps");
constexpr QLatin1StringView kLatency("latency_ms");
constexpr QLatin1StringView kJitter("jitter_ms");
constexpr QLatin1StringView kError("error");

double numberOrZero(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue value = json.value(key);
    // isDouble() holds for whole numbers too, while a string such as "12.5" is not parsed and
    // counts as 0.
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
    using namespace SpeedTestJsonText;
    QList<QByteArray> members{member(kDownload, value(downloadMbps)), member(kDownloadPeak, value(downloadPeakMbps)),
                              member(kUpload, value(uploadMbps)),     member(kUploadPeak, value(uploadPeakMbps)),
                              member(kLatency, value(latencyMs)),     member(kJitter, value(jitterMs))};
    // Tests for presence, not content: an empty error text is still written, and so still marks a
    // failure.
    if (error)
        members.append(member(kError, value(*error)));
    return object(members);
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
