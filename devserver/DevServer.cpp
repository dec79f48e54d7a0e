// SPDX-License-Identifier: MIT
#include "DevServer.h"

#include "AcceptedConnections.h"
#include "AccountDataControlRoutes.h"
#include "AuthRoutes.h"
#include "BillingControlRoutes.h"
#include "BillingRoutes.h"
#include "ClientErrorRoutes.h"
#include "ConfigRoutes.h"
#include "DemoData.h"
#include "DeviceRoutes.h"
#include "HttpJson.h"
#include "NoticeRoutes.h"
#include "PolicyRoutes.h"
#include "ProfileRoutes.h"
#include "QrRoutes.h"
#include "SupportRoutes.h"
#include "TestControlRoutes.h"
#include "UsageRoutes.h"
#include "WebPages.h"

#include <netinet/in.h>
#include <netinet/tcp.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

namespace {

// Brings up an HTTP server on the loopback interface in a fixed order: state, node listeners, HTTP
// socket, route context, hooks, routes. start() does all of that and run() merely serves, so run()
// belongs after a successful start(). The steps feed one another: the listeners need the
// catalogue's server count, the catalogue needs their ports, and the context needs the bound port.
// Requests under "/api/" pass the fault injector before their route and are recorded after it.
// stop() and run() may be on different threads and meet through two atomic flags.
constexpr auto Host = "127.0.0.1";
constexpr std::size_t WorkerThreads = 64; // event streams each hold one
// 4 MiB, or 4,194,304 bytes. A larger body is refused with 413, which the error handler turns into
// "payload_too_large".
constexpr std::size_t MaxBodyBytes = 4 * 1024 * 1024;
// With HTTP port 8080 the node listeners are asked to start at 8081.
constexpr int NodePortOffset = 1;

// A status without a name of its own keeps its number in the code: 503 gives "http_503".
QString errorCodeFor(int status)
{
    switch (status) {
    case 400:
        return QStringLiteral("bad_request");
    case 404:
        return QStringLiteral("not_found");
    case 405:
        return QStringLiteral("method_not_allowed");
    case 413:
        return QStringLiteral("payload_too_large");
    case 500:
        return QStringLiteral("internal_error");
    default:
        return QStringLiteral("http_%1").arg(status);
    }
}

template<typename Routes>
std::shared_ptr<void> mount(httplib::Server &server, RouteContext &context)
{
    auto routes = std::make_shared<Routes>(context);
    routes->registerOn(server);
    return routes;
}

} // namespace

DevServer::DevServer(ServerOptions options)
    : m_options(std::move(options)), m_hasher(m_options.pbkdf2Iterations), m_store(m_options.dataPath),
      m_catalog(LocationCatalog::seeded()), m_auth(m_store, m_clock)
{
}

DevServer::~DevServer()
{
    // Without this flag stop() would wait its full five seconds for a server that was never run.
    m_listenEnded = true; // nothing listens any more (or never did)
    stop();
    m_nodes.stop();
}

bool DevServer::start(QString *error)
{
    if (!loadOrSeed(error))
        return false;

    const int firstNodePort = m_options.port > 0 ? m_options.port + NodePortOffset : 0;
    if (!m_nodes.start(m_catalog.serverCount(), firstNodePort)) {
        *error = QStringLiteral("cannot open the node listeners");
        return false;
    }
    m_catalog.assignPorts(m_nodes.ports());

    m_server.new_task_queue = [] { return new httplib::ThreadPool(WorkerThreads); };
    // SO_REUSEADDR only: the library's default SO_REUSEPORT would let a second
    // emulator share the port and take half of the requests.
    m_server.set_socket_options([](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        // Accepted connections inherit it: an answer written in parts
        // would otherwise wait for the peer's delayed acknowledgement.
        ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
    });
    m_server.set_payload_max_length(MaxBodyBytes);
    m_server.set_keep_alive_timeout(5);
    m_server.set_read_timeout(10);
    m_server.set_write_timeout(10);
    if (m_options.port == 0) {
        m_port = m_server.bind_to_any_port(Host);
    } else if (m_server.bind_to_port(Host, m_options.port)) {
        m_port = m_options.port;
    }
    if (m_port <= 0) {
        *error = QStringLiteral("cannot listen on %1:%2").arg(QLatin1String(Host)).arg(m_options.port);
        return false;
    }

    m_context = std::make_unique<RouteContext>(
        RouteContext{m_store, m_clock, m_streams, m_catalog, m_hasher, m_auth, m_faults, origin()});
    installHooks();
    registerRoutes();
    return true;
}

QString DevServer::origin() const
{
    return QStringLiteral("http://%1:%2").arg(QLatin1String(Host)).arg(m_port);
}

// A stop requested before this call skips listening and counts as a normal end, not as a failure.
bool DevServer::run()
{
    const bool served = m_stopRequested || m_server.listen_after_bind();
    m_listenEnded = true;
    return served;
}

void DevServer::stop()
{
    m_stopRequested = true;
    m_streams.dropEverything();
    // A stop that arrives while run() is about to listen would be lost, so
    // wait (briefly) until the server listens or run() has given up.
    for (int i = 0; i < 500 && !m_server.is_running() && !m_listenEnded; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    m_server.stop();
    // With the listener closed, what is left are accepted connections; an
    // idle keep-alive one would hold its worker, and so the exit, until its
    // time-out.
    if (m_port > 0)
        AcceptedConnections::shutDownAll(m_port);
}

// Only a missing state gets the demo data. An unreadable file is an error, so its contents are not
// overwritten.
bool DevServer::loadOrSeed(QString *error)
{
    QString reason;
    switch (m_store.load(&reason)) {
    case StateStore::LoadResult::Loaded:
        return true;
    case StateStore::LoadResult::Unreadable:
        *error = QStringLiteral("cannot read the state file %1: %2").arg(m_options.dataPath, reason);
        return false;
    case StateStore::LoadResult::Missing:
        break;
    }
    // One clock reading serves as the base for the whole demo world, which keeps its dates
    // consistent with each other.
    const QDateTime now = m_clock.now();
    m_store.update([&](ServerState &state) { DemoData::seed(state, m_hasher, now); });
    // Saving at once reports an unwritable path at start-up. An empty path skips the save.
    if (!m_options.dataPath.isEmpty() && !m_store.saveNow()) {
        *error = QStringLiteral("cannot write the state file %1").arg(m_options.dataPath);
        return false;
    }
    return true;
}

void DevServer::installHooks()
{
    m_server.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        if (req.path.rfind("/api/", 0) == 0 && m_faults.intercept(req, res))
            return httplib::Server::HandlerResponse::Handled;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    m_server.set_post_routing_handler([this](const httplib::Request &req, httplib::Response &) {
        if (req.path.rfind("/api/", 0) == 0)
            m_faults.record(req);
    });
    // Every error answer is JSON: fill in the ones the router or the library
    // produced without a body (unknown paths, oversized bodies).
    m_server.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
            if (!res.body.empty() || res.has_header("X-Devserver-Forced"))
                return httplib::Server::HandlerResponse::Unhandled;
            HttpJson::error(res, res.status, errorCodeFor(res.status));
            return httplib::Server::HandlerResponse::Handled;
        }));
    m_server.set_exception_handler([](const httplib::Request &req, httplib::Response &res, std::exception_ptr ep) {
        QString what = QStringLiteral("unknown");
        try {
            if (ep)
                std::rethrow_exception(ep);
        } catch (const std::exception &e) {
            what = QString::fromLocal8Bit(e.what());
        } catch (...) {
        }
        std::fprintf(stderr, "halvex-devserver: %s %s failed: %s\n", req.method.c_str(), req.path.c_str(),
                     what.toLocal8Bit().constData());
        HttpJson::error(res, 500, QStringLiteral("internal_error"));
    });
    if (!m_options.quiet) {
        // Method, path and status only: queries and bodies may carry secrets.
        m_server.set_logger([](const httplib::Request &req, const httplib::Response &res) {
            std::fprintf(stdout, "[devserver] %s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
            std::fflush(stdout);
        });
    }
}

void DevServer::registerRoutes()
{
    RouteContext &context = *m_context;
    // The vector keeps the groups alive while the server holds handlers that point into them.
    m_routeGroups = {
        mount<AuthRoutes>(m_server, context),        mount<QrRoutes>(m_server, context),
        mount<ProfileRoutes>(m_server, context),     mount<ConfigRoutes>(m_server, context),
        mount<ClientErrorRoutes>(m_server, context), mount<PolicyRoutes>(m_server, context),
        mount<SupportRoutes>(m_server, context),     mount<NoticeRoutes>(m_server, context),
        mount<DeviceRoutes>(m_server, context),      mount<UsageRoutes>(m_server, context),
        mount<BillingRoutes>(m_server, context),     mount<WebPages>(m_server, context),
    };
    // Without the option these routes are not registered at all.
    if (m_options.testControl) {
        m_routeGroups.push_back(mount<TestControlRoutes>(m_server, context));
        m_routeGroups.push_back(mount<BillingControlRoutes>(m_server, context));
        m_routeGroups.push_back(mount<AccountDataControlRoutes>(m_server, context));
    }
}
