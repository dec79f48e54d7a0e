// SPDX-License-Identifier: MIT
// Loopback throughput of a SOCKS5 proxy.
//
//   socks_bench host-core <libhalvex.so> <listen> <address-file>
//       loads the core, starts its tunnel on <listen>, writes the bound
//       address to <address-file> and runs until SIGTERM or SIGINT.
//   socks_bench free-port
//       prints a free loopback TCP port.
//   socks_bench wait-port <host:port>
//       waits up to 5 seconds until something accepts connections there.
//   socks_bench compare <bytes> <rounds> <streams> <name>=<host:port>...
//       pushes <bytes> up and pulls <bytes> down through every proxy, with one
//       stream and with <streams> parallel ones, <rounds> times, interleaving
//       the proxies, and prints the median rate of each in MB/s (10^6 bytes).
//
// The traffic ends at an in-process server. A connection starts with 'U' or
// 'D' and a byte count (8 bytes, big endian): for 'U' the server reads that
// many bytes and answers with the count it received, for 'D' it sends them.
// No half-close is needed, since not every proxy passes one on.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Upper limit of one payload send or recv at both ends, 1 << 20 = 1048576 bytes, so uploads and
// downloads are driven with the same largest call size.
constexpr std::size_t kChunk = 1 << 20;

// Ends the whole process with status 1, which suits bad arguments and failed set-up. The transfer
// code throws instead, so that measure() can note a failed run and the remaining rounds still take
// place.
[[noreturn]] void die(const std::string &message)
{
    std::fprintf(stderr, "socks_bench: %s\n", message.c_str());
    std::exit(1);
}

sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

sockaddr_in parseAddress(const std::string &text)
{
    const auto colon = text.rfind(':');
    if (colon == std::string::npos)
        die("expected host:port, got " + text);
    // loopback() supplies the family and the port; the address it fills in is then overwritten by
    // inet_pton.
    sockaddr_in address = loopback(std::uint16_t(std::stoi(text.substr(colon + 1))));
    if (inet_pton(AF_INET, text.substr(0, colon).c_str(), &address.sin_addr) != 1)
        die("expected an IPv4 address, got " + text);
    return address;
}

// send may accept just part of the data, so the loop moves on by what was taken until nothing is
// left.
void sendAll(int fd, const char *data, std::size_t length)
{
    while (length > 0) {
        // Without MSG_NOSIGNAL a peer that has closed would end the process through SIGPIPE; with
        // it the call fails and turns into an exception.
        const ssize_t sent = ::send(fd, data, length, MSG_NOSIGNAL);
        if (sent <= 0)
            throw std::runtime_error(std::string("send: ") + std::strerror(errno));
        data += sent;
        length -= std::size_t(sent);
    }
}

// Returns once exactly `length` bytes have arrived, since TCP may deliver even a short header in
// pieces. A peer that closes early (recv gives 0) counts as a failure just like a socket error.
void receiveAll(int fd, char *data, std::size_t length)
{
    while (length > 0) {
        const ssize_t received = ::recv(fd, data, length, 0);
        if (received <= 0)
            throw std::runtime_error("connection ended early");
        data += received;
        length -= std::size_t(received);
    }
}

// Fills from the last byte backwards, taking the lowest 8 bits each time: 258 (0x0102) ends up as
// six zero bytes, then 1, then 2.
void putBigEndian(char *out, std::uint64_t value)
{
    for (int i = 7; i >= 0; --i, value >>= 8)
        out[i] = char(value & 0xFF);
}

std::uint64_t getBigEndian(const char *in)
{
    std::uint64_t value = 0;
    // The cast to unsigned char matters where char is signed: a byte of 0xFF would otherwise widen
    // to -1 and set all the higher bits of the result.
    for (int i = 0; i < 8; ++i)
        value = value << 8 | static_cast<unsigned char>(in[i]);
    return value;
}

// ---- the far end of the traffic -------------------------------------------

void serveConnection(int fd)
{
    // Runs on a detached thread that owns `fd`. For 'D' the buffer is the payload itself, for 'U'
    // just a place to read into.
    std::vector<char> buffer(kChunk, 'x');
    // An exception that left a detached thread would terminate the process, so a broken connection
    // is dropped here and the socket closed below.
    try {
        char command = 0;
        receiveAll(fd, &command, 1);
        if (command == 'U') {
            char header[8];
            receiveAll(fd, header, sizeof header);
            const std::uint64_t expected = getBigEndian(header);
            std::uint64_t total = 0;
            // The announced count ends the loop, not the end of the stream. `total < expected` is
            // tested before recv, so the server does not block waiting for data after the last
            // byte. If the client leaves early, the answer carries the smaller total.
            for (ssize_t n; total < expected && (n = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0;)
                total += std::uint64_t(n);
            char ack[8];
            putBigEndian(ack, total);
            sendAll(fd, ack, sizeof ack);
        } else if (command == 'D') {
            char header[8];
            receiveAll(fd, header, sizeof header);
            // Counts down in pieces of at most one buffer: 2.5 MiB goes out as 1, 1 and 0.5 MiB.
            // The close() that follows gives download() the end of stream it reads up to.
            for (std::uint64_t left = getBigEndian(header); left > 0;) {
                const std::size_t now = std::size_t(std::min<std::uint64_t>(left, buffer.size()));
                sendAll(fd, buffer.data(), now);
                left -= now;
            }
        }
    } catch (const std::exception &) {
    }
    ::close(fd);
}

// Binds to port 0 so that the system picks a free port, then reads it back into `port`. The socket
// already listens when this returns, so clients may connect at once, even before the accept thread
// has run.
int startEndpoint(std::uint16_t &port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(listener, 64) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        die("cannot start the endpoint server");
    port = ntohs(address.sin_port);
    // The listener is captured by value because the thread outlives this call. Each client gets
    // its own thread, so parallel streams do not wait for one another.
    std::thread([listener] {
        for (int client; (client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;)
            std::thread(serveConnection, client).detach();
    }).detach();
    return listener;
}

// ---- the client side --------------------------------------------------------

int openThroughProxy(const sockaddr_in &proxy, std::uint16_t endpointPort)
{
    // Connects to the proxy, goes through the SOCKS5 handshake and returns a socket on which the
    // next bytes already belong to the endpoint server. The caller has to close it.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // With Nagle's algorithm off, the small handshake messages and the 9-byte transfer header
    // leave at once instead of waiting for earlier data to be acknowledged.
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&proxy), sizeof proxy) != 0)
        throw std::runtime_error(std::string("connect to proxy: ") + std::strerror(errno));
    // Protocol version 5, one method offered, method 0 (no authentication). The proxy has to
    // choose that one, as no login step follows.
    const char greeting[] = {5, 1, 0};
    sendAll(fd, greeting, sizeof greeting);
    char method[2];
    receiveAll(fd, method, sizeof method);
    if (method[0] != 5 || method[1] != 0)
        throw std::runtime_error("proxy refused no-authentication");
    char request[10] = {5, 1, 0, 1, 127, 0, 0, 1, char(endpointPort >> 8), char(endpointPort & 0xFF)};
    sendAll(fd, request, sizeof request);
    // Ten bytes are a whole reply when the bound address is IPv4: 4 of header, 4 of address, 2 of
    // port. Other address types have other lengths and would leave bytes that look like payload,
    // hence the test that reply[3] is 1.
    char reply[10];
    receiveAll(fd, reply, sizeof reply);
    if (reply[1] != 0 || reply[3] != 1)
        throw std::runtime_error("proxy refused CONNECT");
    return fd;
}

void upload(const sockaddr_in &proxy, std::uint16_t endpointPort, std::uint64_t bytes)
{
    const int fd = openThroughProxy(proxy, endpointPort);
    std::vector<char> buffer(kChunk, 'u');
    char request[9] = {'U'};
    putBigEndian(request + 1, bytes);
    sendAll(fd, request, sizeof request);
    for (std::uint64_t left = bytes; left > 0;) {
        const std::size_t now = std::size_t(std::min<std::uint64_t>(left, buffer.size()));
        sendAll(fd, buffer.data(), now);
        left -= now;
    }
    // Waiting for the server's count puts the delivery to the far end into the measured time.
    // Without it the clock would stop once the last bytes sat in some socket or proxy buffer.
    char ack[8];
    receiveAll(fd, ack, sizeof ack);
    ::close(fd);
    if (getBigEndian(ack) != bytes)
        throw std::runtime_error("upload lost bytes");
}

void download(const sockaddr_in &proxy, std::uint16_t endpointPort, std::uint64_t bytes)
{
    const int fd = openThroughProxy(proxy, endpointPort);
    char request[9] = {'D'};
    putBigEndian(request + 1, bytes);
    sendAll(fd, request, sizeof request);
    std::vector<char> buffer(kChunk);
    std::uint64_t total = 0;
    // Reads until the stream ends, so the proxy has to pass on the server's close. The total is
    // compared afterwards, which catches a cut-off stream as well as surplus bytes.
    for (ssize_t n; (n = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0;)
        total += std::uint64_t(n);
    ::close(fd);
    if (total != bytes)
        throw std::runtime_error("download lost bytes");
}

using Transfer = void (*)(const sockaddr_in &, std::uint16_t, std::uint64_t);

// Runs `streams` transfers side by side; returns MB/s over all of them.
double measure(Transfer transfer, const sockaddr_in &proxy, std::uint16_t port, std::uint64_t bytes, int streams)
{
    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    const auto start = Clock::now();
    for (int i = 0; i < streams; ++i) {
        workers.emplace_back([&] {
            try {
                transfer(proxy, port, bytes / std::uint64_t(streams));
            } catch (const std::exception &error) {
                std::fprintf(stderr, "socks_bench: %s\n", error.what());
                failed = true;
            }
        });
    }
    for (auto &worker : workers)
        worker.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (failed)
        return 0.0;
    return double(bytes / std::uint64_t(streams) * std::uint64_t(streams)) / 1e6 / seconds;
}

// Takes a copy, so sorting leaves the caller's round order alone. With an even count it picks the
// upper middle value: of 1, 2, 3, 4 it returns 3. The list must not be empty, which compare()
// ensures by running at least one round.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// `used` is where the number stopped, and the rest is the unit. Fractions work and units are
// binary: "1.5M" gives 1572864, a plain "64" means 64 bytes.
std::uint64_t parseSize(const std::string &text)
{
    std::size_t used = 0;
    double value = std::stod(text, &used);
    const std::string unit = text.substr(used);
    if (unit == "K" || unit == "KiB")
        value *= 1024;
    else if (unit == "M" || unit == "MiB")
        value *= 1024 * 1024;
    else if (unit == "G" || unit == "GiB")
        value *= 1024.0 * 1024 * 1024;
    else if (!unit.empty())
        die("unknown size unit " + unit);
    return std::uint64_t(value);
}

int compare(int argc, char **argv)
{
    if (argc < 6)
        die("compare <bytes> <rounds> <streams> <name>=<host:port>...");
    const std::uint64_t bytes = parseSize(argv[2]);
    const int rounds = std::max(1, std::atoi(argv[3]));
    const int streams = std::max(1, std::atoi(argv[4]));
    struct Proxy {
        std::string name;
        sockaddr_in address;
        std::vector<double> results[4];
    };
    std::vector<Proxy> proxies;
    for (int i = 5; i < argc; ++i) {
        const std::string spec = argv[i];
        const auto equals = spec.find('=');
        if (equals == std::string::npos)
            die("expected name=host:port, got " + spec);
        proxies.push_back({spec.substr(0, equals), parseAddress(spec.substr(equals + 1)), {}});
    }

    std::uint16_t port = 0;
    startEndpoint(port);
    const struct {
        const char *label;
        Transfer transfer;
        int streams;
    } cases[4] = {{"upload, 1 stream", upload, 1},
                  {"download, 1 stream", download, 1},
                  {"upload, parallel", upload, streams},
                  {"download, parallel", download, streams}};

    for (int round = 0; round < rounds; ++round) {
        for (int c = 0; c < 4; ++c) {
            for (Proxy &proxy : proxies)
                proxy.results[c].push_back(measure(cases[c].transfer, proxy.address, port, bytes, cases[c].streams));
        }
    }

    std::printf("%-28s", "MB/s (median of rounds)");
    for (const Proxy &proxy : proxies)
        std::printf("%14s", proxy.name.c_str());
    std::printf("\n");
    for (int c = 0; c < 4; ++c) {
        char label[64];
        std::snprintf(label, sizeof label, "%s%s", cases[c].label,
                      cases[c].streams > 1 ? (" x" + std::to_string(cases[c].streams)).c_str() : "");
        std::printf("%-28s", label);
        for (const Proxy &proxy : proxies)
            std::printf("%14.0f", median(proxy.results[c]));
        std::printf("\n");
    }
    return 0;
}

int hostCore(int argc, char **argv)
{
    if (argc != 5)
        die("host-core <libhalvex.so> <listen> <address-file>");
    // RTLD_NOW resolves the library's undefined functions at load time, so an unmet one is
    // reported here and not in the middle of a run.
    void *library = ::dlopen(argv[2], RTLD_NOW);
    if (!library)
        die(std::string("dlopen: ") + ::dlerror());
    using StartFn = char *(*)(const char *);
    using CallFn = char *(*)();
    using FreeFn = void (*)(char *);
    const auto start = reinterpret_cast<StartFn>(::dlsym(library, "HalvexStartTunnel"));
    const auto stop = reinterpret_cast<CallFn>(::dlsym(library, "HalvexStopTunnel"));
    const auto listenAddr = reinterpret_cast<CallFn>(::dlsym(library, "HalvexGetListenAddr"));
    const auto release = reinterpret_cast<FreeFn>(::dlsym(library, "HalvexFreeString"));
    if (!start || !stop || !listenAddr || !release)
        die("the library lacks an export");

    // Block the stop signals before any thread exists, so only sigwait sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // Threads inherit the signal mask of the thread that creates them, so this has to come before
    // start().
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // The listen argument is pasted into the JSON as it stands, so it must hold no quotes or
    // backslashes.
    const std::string config = std::string(R"({"server":"bench.invalid:443","listen":")") + argv[3] + "\"}";
    char *status = start(config.c_str());
    // An empty status means the tunnel started. The text is copied first because die() still needs
    // it after the library's string is released.
    const std::string error = status;
    release(status);
    if (!error.empty())
        die("start: " + error);
    char *address = listenAddr();
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // written before the wait begins.
    std::ofstream(argv[4]) << address << "\n";
    release(address);

    int received = 0;
    // Sleeps until SIGTERM or SIGINT is pending and takes it off the queue, so the tunnel is
    // stopped through the library and the process exits normally.
    sigwait(&signals, &received);
    release(stop());
    return 0;
}

// The socket is closed before the caller can use the number, so nothing reserves the port. As it
// was never connected, no waiting state keeps the port from being bound again.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    std::printf("%u\n", unsigned(ntohs(address.sin_port)));
    ::close(fd);
    return 0;
}

int waitPort(int argc, char **argv)
{
    if (argc != 3)
        die("wait-port <host:port>");
    const sockaddr_in address = parseAddress(argv[2]);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
        // A new socket for each try, since the state of a socket after a failed connect is
        // unspecified.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool open = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
        ::close(fd);
        if (open)
            return 0;
        // A refused loopback connect returns at once; the pause keeps the loop from spinning and
        // leaves room for about 100 tries in 5 seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    die(std::string("nothing listens on ") + argv[2]);
}

} // namespace

int main(int argc, char **argv)
{
    // Without an argument the mode is empty, matches nothing and ends at the usage message.
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "host-core")
        return hostCore(argc, argv);
    if (mode == "free-port")
        return freePort();
    if (mode == "wait-port")
        return waitPort(argc, argv);
    if (mode == "compare")
        return compare(argc, argv);
    die("usage: socks_bench host-core|free-port|wait-port|compare ...");
}
