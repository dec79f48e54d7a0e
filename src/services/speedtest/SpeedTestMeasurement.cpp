// SPDX-License-Identifier: MIT
#include "SpeedTestMeasurement.h"

#include "services/speedtest/ChunkStream.h"
#include "services/speedtest/MeasurementReply.h"
#include "services/speedtest/RateSampler.h"
#include "services/speedtest/SocksListen.h"
#include "services/speedtest/SpeedTestError.h"
#include "services/speedtest/SpeedTestTimeout.h"

#include <QCoro/QCoroTimer>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>

// The phases' signal handlers capture the phase's locals by reference; each
// is connected with a context object that is a local of the same block, so
// it is disconnected before those locals go.
// clazy:excludeall=lambda-in-connect

namespace {

using namespace std::chrono_literals;

// Measures latency, download rate and upload rate, each over a fresh connection. A phase opens its
// reader directly or through SOCKS5, sends a 4-byte mode header and times the traffic with now().
// The download is driven by stream signals that count bytes and wake the phase, while the upload
// runs its own sending loop and lets the service's acknowledgement replace its count.
const QByteArray kSocksGreeting("\x05\x01\x00", 3);

// The phase length as the service is told it: whole seconds, rounded up.
int headerSeconds(std::chrono::milliseconds length)
{
    // 10000 ms gives 10999 / 1000 = 10, and 10001 ms gives 11.
    return int((length.count() + 999) / 1000);
}

// The send time in microseconds since the epoch, little endian. The service
// echoes it; only the reply's arrival counts.
QByteArray latencyProbe()
{
    const auto sinceEpoch =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
    QByteArray probe(8, '\0');
    qToLittleEndian<qint64>(sinceEpoch.count(), probe.data());
    return probe;
}

// Random bytes, so nothing on the way can compress the upload.
QByteArray randomBlock(qint64 size)
{
    QByteArray block(size, '\0');
    QRandomGenerator generator(QRandomGenerator::global()->generate());
    // Fills whole 32-bit words, so a size that is not a multiple of 4 would leave its last bytes
    // zero.
    generator.fillRange(reinterpret_cast<quint32 *>(block.data()), size / qint64(sizeof(quint32)));
    return block;
}

// Real-time budget left until `end` on the injected clock, never negative.
std::chrono::milliseconds timeLeft(std::chrono::microseconds now, std::chrono::microseconds end)
{
    // The lower bound matters because a negative time-out means no limit to the reader: past the
    // end this has to be 0 ms, which stops a wait, and not -1 ms.
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(end - now), 0ms);
}

} // namespace

SpeedTestMeasurement::SpeedTestMeasurement(SpeedTestParameters parameters) : m_parameters(std::move(parameters)) { }

QByteArray SpeedTestMeasurement::modeHeader(int seconds)
{
    QByteArray header(4, '\0');
    header[0] = 1;
    // The length travels in one byte and is kept within 1 to 30, so 0 is sent as 1 and 45 as 30.
    // The last two bytes stay zero.
    header[1] = char(std::clamp(seconds, 1, 30));
    return header;
}

// ---- connections -----------------------------------------------------------

QCoro::Task<std::unique_ptr<ChunkReader>> SpeedTestMeasurement::openTunnelSocket(QString listen, quint16 port)
{
    // An empty listen text selects the direct route, without a proxy.
    if (listen.isEmpty())
        co_return co_await openDirect(port);
    co_return co_await openViaSocks5(listen, port);
}

QCoro::Task<std::unique_ptr<ChunkReader>> SpeedTestMeasurement::openDirect(quint16 port)
{
    auto reader = std::make_unique<ChunkReader>();
    const QString host = m_parameters.measurementAddress.toString();
    co_await reader->connectTo(host, port, m_parameters.directConnectTimeout);
    co_return reader;
}

QCoro::Task<std::unique_ptr<ChunkReader>> SpeedTestMeasurement::openViaSocks5(QString listen, quint16 port)
{
    const SocksListen proxy = SocksListen::parse(listen);
    auto reader = std::make_unique<ChunkReader>();
    co_await reader->connectTo(proxy.host, proxy.port, m_parameters.proxyConnectTimeout);

    reader->send(kSocksGreeting);
    reader->flush();
    const std::optional<QByteArray> method =
        co_await reader->readExact(2, m_parameters.greetingReplyTimeout, "SOCKS5 greeting reply");
    // No reply at all, because the proxy closed first, counts as a refusal too.
    if (!method || !MeasurementReply::acceptsNoAuthentication(*method))
        throw SpeedTestError(QStringLiteral("SOCKS5 no-auth not accepted"));

    reader->send(connectRequest(port));
    reader->flush();
    // The reply is taken to carry an IPv4 bound address: 10 bytes.
    const std::optional<QByteArray> reply =
        co_await reader->readExact(10, m_parameters.connectReplyTimeout, "SOCKS5 CONNECT reply");
    // -1 stands for a connection that ended before 10 bytes came; it cannot be mistaken for a real
    // code, which lies between 0 and 255.
    const int code = reply ? MeasurementReply::connectReplyCode(*reply) : -1;
    if (code != 0)
        throw SpeedTestError(QStringLiteral("SOCKS5 CONNECT failed (rep=%1)").arg(code));
    co_return reader;
}

QByteArray SpeedTestMeasurement::connectRequest(quint16 port) const
{
    // The length is given because the literal contains a zero byte, where a plain C string would
    // end.
    QByteArray request("\x05\x01\x00\x01", 4);
    QByteArray address(4, '\0');
    qToBigEndian<quint32>(m_parameters.measurementAddress.toIPv4Address(), address.data());
    request.append(address);
    // High byte first, as SOCKS5 wants it: port 8080 is 0x1F90 and goes out as 1F, then 90.
    request.append(char(port >> 8)).append(char(port & 0xFF));
    return request;
}

// ---- latency -----------------------------------------------------------------

QCoro::Task<LatencyMeasurement> SpeedTestMeasurement::runPing(QString listen)
{
    const std::unique_ptr<ChunkReader> reader = co_await openTunnelSocket(listen, m_parameters.latencyPort);
    // Not flushed separately; the flush after the first probe sends both.
    reader->send(modeHeader(latencyHeaderSeconds));

    QList<double> roundTripsMs;
    for (int round = 0; round < latencyRounds; ++round) {
        const QByteArray probe = latencyProbe();
        const std::chrono::microseconds sent = now();
        reader->send(probe);
        // Without this the probe would wait for the event loop to write it, and that delay would
        // count as latency.
        reader->flush();
        const std::optional<QByteArray> reply =
            co_await reader->readExact(8, m_parameters.latencyReplyTimeout, "latency reply");
        // Only a close ends the rounds early. A late reply throws from readExact and ends the
        // phase without a result.
        if (!reply)
            break; // the service closed: measure what came so far
        const std::chrono::microseconds received = now();
        if (round > 0) // the first round only warms the path up
            roundTripsMs.append(double((received - sent).count()) / 1000.0);
        if (round + 1 < latencyRounds)
            co_await QCoro::sleepFor(m_parameters.latencyPause);
    }
    co_return LatencyMeasurement::fromRoundTrips(roundTripsMs);
}

// ---- download ----------------------------------------------------------------

QCoro::Task<RateMeasurement> SpeedTestMeasurement::runDownload(QString listen, WindowCallback onWindow)
{
    const std::unique_ptr<ChunkReader> reader = co_await openTunnelSocket(listen, m_parameters.downloadPort);
    reader->send(modeHeader(headerSeconds(m_parameters.downloadLength)));
    reader->flush();

    const std::chrono::microseconds start = now();
    const std::chrono::microseconds deadline = start + m_parameters.downloadDeadline;
    RateSampler sampler(start, m_parameters.sampleWindow, m_parameters.downloadLength);
    OneShotWaiter completion;
    bool complete = false;
    std::optional<QString> failure;
    {
        // Handlers run inside the socket's signals; they only count and wake.
        QObject subscription;
        ChunkStream *stream = reader->takeStream();
        QObject::connect(stream, &ChunkStream::chunkReceived, &subscription, [&](const QByteArray &chunk) {
            if (complete)
                return;
            sampler.add(chunk.size());
            const std::chrono::microseconds at = now();
            if (const std::optional<RateSampler::Window> window = sampler.sample(at))
                onWindow(window->mbps, window->fraction);
            if (at > deadline) {
                complete = true;
                completion.wake();
            }
        });
        QObject::connect(stream, &ChunkStream::ended, &subscription, [&] {
            complete = true;
            completion.wake();
        });
        QObject::connect(stream, &ChunkStream::failed, &subscription, [&](const QString &error) {
            failure = error;
            complete = true;
            completion.wake();
        });
        // Running out of this wait is not a failure: the rate is what came.
        if (!complete)
            co_await completion.wait(m_parameters.downloadWaitLimit);
    }
    const std::chrono::microseconds end = now();
    if (failure)
        throw SpeedTestError(*failure);
    co_return RateMeasurement{sampler.averageMbps(end), sampler.peakMbps()};
}

// ---- upload ------------------------------------------------------------------

QCoro::Task<RateMeasurement> SpeedTestMeasurement::runUpload(QString listen, WindowCallback onWindow)
{
    const std::unique_ptr<ChunkReader> reader = co_await openTunnelSocket(listen, m_parameters.uploadPort);
    reader->send(modeHeader(headerSeconds(m_parameters.uploadLength)));
    reader->flush();
    const QByteArray block = randomBlock(uploadBlockSize);

    const std::chrono::microseconds start = now();
    const std::chrono::microseconds end = start + m_parameters.uploadLength;
    RateSampler sampler(start, m_parameters.sampleWindow, m_parameters.uploadLength);
    qint64 blocks = 0;
    while (now() < end && !reader->hasEnded()) {
        reader->send(block);
        sampler.add(block.size());
        ++blocks;
        // At most eight blocks wait in the queue; between drains the loop
        // lets other work run.
        if (blocks % uploadBlocksPerDrain == 0)
            co_await reader->waitDrained(timeLeft(now(), end));
        else
            co_await QCoro::sleepFor(0ms);
        if (const std::optional<RateSampler::Window> window = sampler.sample(now()))
            onWindow(window->mbps, window->fraction);
    }
    co_await reader->waitDrained(m_parameters.uploadAckTimeout);

    try {
        const std::optional<QByteArray> acknowledgement =
            co_await reader->readExact(8, m_parameters.uploadAckTimeout, "upload acknowledgement");
        // What the service received counts, not what was queued; a count
        // that cannot be one leaves what was sent.
        if (const std::optional<qint64> received =
                acknowledgement ? MeasurementReply::acknowledgedBytes(*acknowledgement) : std::nullopt)
            sampler.setTotal(*received);
    } catch (const SpeedTestTimeout &) {
        // No acknowledgement in time: the rate is what was sent.
    }
    co_return RateMeasurement{sampler.averageMbps(now()), sampler.peakMbps()};
}
