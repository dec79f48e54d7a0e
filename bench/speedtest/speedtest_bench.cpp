// SPDX-License-Identifier: MIT
// Download rate through the stand-in core: the engine's download phase
// against a bare blocking socket reader pulling the same stream (SOCKS5 to
// the measurement service, same mode header) through the same core, in the
// same process, alternating which goes first.
//
//   speedtest_bench <path of libhalvex.so> <seconds per download> <rounds>
#include "services/speedtest/SpeedTestMeasurement.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLibrary>

#include <arpa/inet.h>
#include <sys/resource.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Core {
    char *(*start)(const char *) = nullptr;
    char *(*stop)() = nullptr;
    char *(*listenAddr)() = nullptr;
    char *(*stats)() = nullptr;
    void (*freeString)(char *) = nullptr;

    // Takes over a string the core returned: copies it, then gives it back to the core's own
    // release function. A null pointer becomes an empty string, which for start() reads as
    // success.
    std::string take(char *text) const
    {
        std::string copy = text ? text : "";
        if (text)
            freeString(text);
        return copy;
    }

    // What the core has sent to its clients so far, from its statistics.
    long long bytesDown() const
    {
        const std::string json = take(stats());
        // A plain text search, so the key must be followed directly by its colon. 13 is the length
        // of the searched text: 10 letters, 2 quotes and the colon. From "bytes_down":4096, atoll
        // reads 4096 and stops at the comma. A missing key gives -1.
        const size_t key = json.find("\"bytes_down\":");
        return key == std::string::npos ? -1 : std::atoll(json.c_str() + key + 13);
    }
};

// Port 0 in "listen" leaves the choice of port to the system, so main() asks the core for the
// bound address before anything connects.
const char kConfig[] = R"({"server":"edge.example.net:443","transport":"tls","sni":"edge.example.net",)"
                       R"("fingerprint":"chrome","user_id":"bench","psk":"bench","listen":"127.0.0.1:0",)"
                       R"("rotation_threshold_kb":12,"traffic_profile":"browsing","dns_upstream":"1.1.1.1:53",)"
                       R"("disable_ipv6":true,"system_kill_switch":false,"dns_listen":"127.0.0.1:53",)"
                       R"("split_tunnel_mode":"exclude","split_tunnel_cidrs":[],"split_tunnel_domains":[],)"
                       R"("kill_switch":false})";

// Reports failure as false, not as an exception, so the whole handshake in bareDownload() fits
// into one condition with one place that closes the socket.
bool sendAll(int fd, const void *data, size_t size)
{
    const char *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes += sent;
        size -= size_t(sent);
    }
    return true;
}

bool recvAll(int fd, void *data, size_t size)
{
    char *bytes = static_cast<char *>(data);
    while (size > 0) {
        const ssize_t got = ::recv(fd, bytes, size, 0);
        if (got <= 0)
            return false;
        bytes += got;
        size -= size_t(got);
    }
    return true;
}

// The baseline: one blocking socket, a 4 MiB buffer, nothing else.
std::optional<double> bareDownload(const std::string &listen, int seconds)
{
    const size_t colon = listen.rfind(':');
    sockaddr_in proxy{};
    proxy.sin_family = AF_INET;
    proxy.sin_port = htons(uint16_t(std::stoi(listen.substr(colon + 1))));
    inet_pton(AF_INET, listen.substr(0, colon).c_str(), &proxy.sin_addr);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&proxy), sizeof proxy) != 0)
        return std::nullopt;
    const unsigned char greeting[] = {5, 1, 0};
    unsigned char method[2];
    const unsigned char request[] = {5, 1, 0, 1, 198, 18, 0, 1, 0, 1};
    unsigned char reply[10];
    const unsigned char header[] = {1, (unsigned char)std::clamp(seconds, 1, 30), 0, 0};
    if (!sendAll(fd, greeting, 3) || !recvAll(fd, method, 2) || method[1] != 0 || !sendAll(fd, request, 10)
        || !recvAll(fd, reply, 10) || reply[1] != 0 || !sendAll(fd, header, 4)) {
        ::close(fd);
        return std::nullopt;
    }
    const auto start = Clock::now();
    std::vector<char> buffer(4 * 1024 * 1024);
    long long total = 0;
    for (;;) {
        const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (got <= 0)
            break;
        total += got;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    return double(total) * 8.0 / 1e6 / elapsed;
}

// The reference parameters point at locals of engineDownload(), which has to stay in its event
// loop until this coroutine calls quit(). An exception leaves `rate` empty, and quit() is reached
// on that path as well.
QCoro::Task<void> driveDownload(SpeedTestMeasurement &measurement, QString listen, std::optional<double> &rate,
                                QEventLoop &loop)
{
    try {
        SpeedTestMeasurement::WindowCallback ignore = [](double, double) {};
        const RateMeasurement measured = co_await measurement.runDownload(listen, std::move(ignore));
        rate = measured.averageMbps;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "engine download failed: %s\n", error.what());
    }
    loop.quit();
}

// The engine's download phase as the client runs it, on this thread's
// event loop, with the phase length announced as `seconds`.
std::optional<double> engineDownload(const std::string &listen, int seconds)
{
    SpeedTestParameters parameters;
    parameters.downloadLength = std::chrono::seconds(seconds);
    // Both limits lie beyond the announced length: for 10 seconds the deadline is 14 and the wait
    // limit 16.
    parameters.downloadDeadline = std::chrono::seconds(seconds + 4);
    parameters.downloadWaitLimit = std::chrono::seconds(seconds + 6);
    SpeedTestMeasurement measurement(parameters);
    std::optional<double> rate;
    QEventLoop loop;
    // Declared after everything it refers to, so the task is destroyed before the measurement, the
    // rate and the loop.
    QCoro::Task<void> running = driveDownload(measurement, QString::fromStdString(listen), rate, loop);
    // If the coroutine finished without suspending, its quit() came before exec() and had no
    // effect; entering the loop then would wait forever.
    if (!running.isReady())
        loop.exec();
    return rate;
}

// CPU seconds this thread has used so far (the reader's own cost; the
// core's loop runs on a thread of its own).
double threadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // An even count averages the two middle values: 1, 2, 3, 4 gives 2.5.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <libhalvex.so> <seconds per download> <rounds>\n", argv[0]);
        return 2;
    }
    const int seconds = std::atoi(argv[2]);
    const int rounds = std::atoi(argv[3]);

    QLibrary library(QString::fromLocal8Bit(argv[1]));
    if (!library.load()) {
        std::fprintf(stderr, "cannot load the core: %s\n", qPrintable(library.errorString()));
        return 1;
    }
    Core core;
    core.start = reinterpret_cast<decltype(core.start)>(library.resolve("HalvexStartTunnel"));
    core.stop = reinterpret_cast<decltype(core.stop)>(library.resolve("HalvexStopTunnel"));
    core.listenAddr = reinterpret_cast<decltype(core.listenAddr)>(library.resolve("HalvexGetListenAddr"));
    core.stats = reinterpret_cast<decltype(core.stats)>(library.resolve("HalvexGetStats"));
    core.freeString = reinterpret_cast<decltype(core.freeString)>(library.resolve("HalvexFreeString"));
    if (!core.start || !core.stop || !core.listenAddr || !core.stats || !core.freeString) {
        std::fprintf(stderr, "the core lacks an export\n");
        return 1;
    }
    const std::string startError = core.take(core.start(kConfig));
    if (!startError.empty()) {
        std::fprintf(stderr, "core start failed: %s\n", startError.c_str());
        return 1;
    }
    const std::string listen = core.take(core.listenAddr());
    std::printf("core listener %s, %d s per download, %d rounds\n", listen.c_str(), seconds, rounds);

    std::vector<double> engineRates;
    std::vector<double> bareRates;
    for (int round = 0; round < rounds; ++round) {
        const bool engineFirst = round % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool engine = (turn == 0) == engineFirst;
            const double cpuBefore = threadCpuSeconds();
            const long long sentBefore = core.bytesDown();
            const auto wallBefore = Clock::now();
            const std::optional<double> rate = engine ? engineDownload(listen, seconds) : bareDownload(listen, seconds);
            const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
            const double cpu = threadCpuSeconds() - cpuBefore;
            // A cross-check from outside the reader: the core's own byte count
            // over the whole call (connection set-up included).
            const double coreMbps = double(core.bytesDown() - sentBefore) * 8.0 / 1e6 / wall;
            if (!rate) {
                std::fprintf(stderr, "%s download failed\n", engine ? "engine" : "bare");
                core.take(core.stop());
                return 1;
            }
            (engine ? engineRates : bareRates).push_back(*rate);
            // Reader CPU per gigabyte received, the bytes estimated from the rate
            // and the announced length: the cost of reading, whatever the load.
            const double gigabytes = *rate * seconds / 8.0 / 1000.0;
            std::printf("round %d  %-6s %10.1f Mbps   (core counted %.1f)   reader CPU %.3f s per GB\n", round + 1,
                        engine ? "engine" : "bare", *rate, coreMbps, gigabytes > 0 ? cpu / gigabytes : 0.0);
            std::fflush(stdout);
        }
    }
    core.take(core.stop());

    const double engineMedian = median(engineRates);
    const double bareMedian = median(bareRates);
    std::printf("median engine %.1f Mbps, bare reader %.1f Mbps, ratio %.3f (goal >= 0.9)\n", engineMedian, bareMedian,
                engineMedian / bareMedian);
    return 0;
}
