// SPDX-License-Identifier: MIT
#include "AppLocalizations.h"
#include "BuildConfig.h"
#include "app/DesktopCommands.h"
#include "app/HalvexApp.h"
#include "app/WindowScreenshot.h"
#include "services/core/HalvexBridge.h"
#include "services/core/HalvexFFI.h"
#include "services/core/WorkerThreads.h"
#include "services/desktop/InstanceClient.h"
#include "services/desktop/InstanceServer.h"
#include "services/host/HostPlatform.h"
#include "services/host/UserAgent.h"
#include "services/storage/KeychainSecureStore.h"
#include "services/storage/SettingsPreferencesStore.h"
#include "services/system/AppLifecycle.h"
#include "services/system/SystemEventService.h"
#include "l10n/LanguageTag.h"
#include "theme/ControlsStyle.h"
#include "theme/ThemeFont.h"
#include "util/ConsoleLog.h"

#include <QCommandLineParser>
#include <QJsonDocument>
#include <QJsonObject>
#include <QGuiApplication>
#include <QLocale>
#include <QTimer>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QCoro/QCoroTask>

#if defined(Q_OS_WIN)
#include "ParentConsole.h"
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

Q_IMPORT_QML_PLUGIN(HalvexPlugin)

namespace {

const QCommandLineOption kScreenshotOption(QStringLiteral("screenshot"),
                                           QStringLiteral("Save a PNG of the window once it has drawn, then quit."),
                                           QStringLiteral("file"));

const QCommandLineOption kConnectOption(QStringLiteral("connect"), QStringLiteral("Connect the running client."));
const QCommandLineOption kDisconnectOption(QStringLiteral("disconnect"),
                                           QStringLiteral("Disconnect the running client."));
const QCommandLineOption kStatusOption(QStringLiteral("status"),
                                       QStringLiteral("Print the running client's state as one JSON line; "
                                                      "exit 1 when no client is running."));

// How long a second start waits for the running client to answer.
constexpr std::chrono::seconds kInstanceAnswerWait{3};
// How long a second start keeps waiting for a running client that took its
// request but is busy (reading a large preferences file, say): a second
// client beside it would fight it for the tunnel and the settings.
constexpr std::chrono::seconds kBusyClientPatience{30};

void describeApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("halvex"));
    QCoreApplication::setOrganizationName(QStringLiteral("halvex"));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(BuildConfig::buildVersion));
}

// Parses the command line; --help and --version print and exit here.
void processCommandLine(QCommandLineParser &parser, QCoreApplication &app)
{
    parser.setApplicationDescription(QStringLiteral("Halvex VPN desktop client"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(kScreenshotOption);
    parser.addOption(kConnectOption);
    parser.addOption(kDisconnectOption);
    parser.addOption(kStatusOption);
    parser.addPositionalArgument(QStringLiteral("link"), QStringLiteral("A halvex:// or halvex-login:// link to open."),
                                 QStringLiteral("[link]"));
    parser.process(app);
}

// How long the quit waits for core calls still inside the library.
constexpr std::chrono::seconds kCoreCallGrace{5};

// A core call that outlives the window (a hung stop, say) must neither hold
// up the quit nor run into the destructors of the objects it reports to.
// Preferences are written through on every change, so leaving at once loses
// nothing.
void leaveIfCoreCallsRun(int code)
{
    if (WorkerThreads::waitUntilIdle(kCoreCallGrace) && WorkerThreads::finish(kCoreCallGrace))
        return;
    consoleLog(QStringLiteral("[halvex-bridge] %1 core call(s) still running at exit; leaving without cleanup")
                   .arg(WorkerThreads::running()));
    std::fflush(nullptr);
    std::_Exit(code);
}

// --connect, --disconnect and --status drive the running client and need
// no display.
bool asksForCommand(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--connect" || arg == "--disconnect" || arg == "--status")
            return true;
    }
    return false;
}

int runInstanceCommand(const QCommandLineParser &parser)
{
    InstanceRequest request{InstanceRequest::Command::Status, {}};
    if (parser.isSet(kConnectOption))
        request.command = InstanceRequest::Command::Connect;
    else if (parser.isSet(kDisconnectOption))
        request.command = InstanceRequest::Command::Disconnect;
    const std::optional<QByteArray> answer =
        InstanceClient::send(InstanceServer::defaultName(), request, kInstanceAnswerWait);
    if (!answer) {
        if (request.command == InstanceRequest::Command::Status)
            std::fputs("{\"running\":false}\n", stdout);
        else
            std::fputs("halvex: no client is running\n", stderr);
        return 1;
    }
    std::fwrite(answer->constData(), 1, size_t(answer->size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}

enum class Handover { Done, NoClient, Busy };

// Hands the start's request to a running client, waiting for one that is
// busy; says so on the terminal when that takes long.
Handover handOver(const QString &name, const InstanceRequest &request)
{
    const InstanceClient::Delivery delivery =
        InstanceClient::deliver(name, request, kInstanceAnswerWait, kBusyClientPatience, [] {
            consoleLog(QStringLiteral("[halvex-instance] the running client is busy; waiting for it to answer"));
            std::fputs("halvex: the running client is busy; waiting for it\n", stderr);
        });
    switch (delivery.outcome) {
    case InstanceClient::Delivery::Outcome::Answered:
        return Handover::Done;
    case InstanceClient::Delivery::Outcome::Busy:
        return Handover::Busy;
    case InstanceClient::Delivery::Outcome::NoClient:
        break;
    }
    return Handover::NoClient;
}

// A running client that does not answer is still running: the user hears
// of it (a start from a link has no terminal) and no second one starts.
int tellClientBusy(QGuiApplication &app)
{
    consoleLog(QStringLiteral("[halvex-instance] the running client did not answer; not starting another"));
    const std::unique_ptr<AppLocalizations> texts = lookupAppLocalizations(
        LanguageTag::isSupported(QLocale::system().name()) ? QLocale::system().name() : QStringLiteral("en"));
    const QString message = texts->instanceBusy();
    std::fprintf(stderr, "halvex: %s\n", qPrintable(message));
    HostPlatform::instance().showNotification(QStringLiteral("Halvex"), message);
    // The notification is sent from the event loop.
    QTimer::singleShot(std::chrono::seconds(1), &app, &QCoreApplication::quit);
    QGuiApplication::exec();
    return 1;
}

bool asksForTextOnly(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--help" || arg == "-h" || arg == "--version" || arg == "-v" || arg == "--help-all")
            return true;
    }
    return false;
}

// Without a graphics processor, Qt Quick's OpenGL path runs on a CPU
// rasteriser that redraws the whole window for every change (a ticking
// uptime, say) and keeps a shader compiler in memory; the software scene
// graph redraws only what changed. A renderer the user chose is kept.
void chooseSceneGraphRenderer(const HostPlatform &host)
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return;
    if (host.hasGraphicsHardware())
        return;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    consoleLog(QStringLiteral("[halvex] no graphics hardware: drawing with Qt Quick's software renderer"));
}

// Under the threaded render loop the Windows build does not end: after main
// returns, the process hangs while the MinGW C++ runtime unloads (measured
// under Wine with OpenGL: --screenshot still running after 60 s; with the
// basic loop it ends at once). The basic loop is what Qt itself falls back
// to where threaded rendering is not safe, and a window of forms and lists
// loses nothing by drawing on the GUI thread. A loop the user chose is kept.
void chooseRenderLoop()
{
#if defined(Q_OS_WIN)
    if (!qEnvironmentVariableIsSet("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");
#endif
}

} // namespace

// Help, version and the commands to the running client print their answer;
// a window run stays away from the console that started it (closing that
// console would end the client).
static void printToStartingConsole()
{
#if defined(Q_OS_WIN)
    win32::useParentConsole();
#endif
}

int main(int argc, char *argv[])
{
    // Help and version need no display.
    if (asksForTextOnly(argc, argv)) {
        printToStartingConsole();
        QCoreApplication app(argc, argv);
        describeApplication();
        QCommandLineParser parser;
        processCommandLine(parser, app);
        return 0;
    }

    if (asksForCommand(argc, argv)) {
        printToStartingConsole();
        QCoreApplication app(argc, argv);
        describeApplication();
        QCommandLineParser parser;
        processCommandLine(parser, app);
        return runInstanceCommand(parser);
    }

    QGuiApplication app(argc, argv);
    describeApplication();
    useControlsStyle();
    useThemeFont();
    QCommandLineParser parser;
    processCommandLine(parser, app);

    // One client per user: a second start hands its link (or a plain "come
    // to the front") to the running one and leaves. A screenshot run is a
    // tool and stays on its own.
    const InstanceRequest startRequest = requestForArguments(parser.positionalArguments());
    const QString screenshotPath = parser.value(kScreenshotOption);
    std::unique_ptr<HalvexApp> root;
    std::optional<DesktopCommands> commands;
    QStringList earlyLinks;
    std::unique_ptr<InstanceServer> instance;
    if (screenshotPath.isEmpty()) {
        const QString name = InstanceServer::defaultName();
        switch (handOver(name, startRequest)) {
        case Handover::Done:
            return 0;
        case Handover::Busy:
            return tellClientBusy(app);
        case Handover::NoClient:
            break;
        }
        instance = std::make_unique<InstanceServer>([&](const InstanceRequest &request) -> QByteArray {
            if (commands)
                return commands->answer(request);
            // Still starting: a link waits for the root.
            if (request.command == InstanceRequest::Command::OpenLink)
                earlyLinks << request.link;
            return QJsonDocument(QJsonObject{{QStringLiteral("running"), true}, {QStringLiteral("starting"), true}})
                .toJson(QJsonDocument::Compact);
        });
        if (!instance->listen(name)) {
            // Another start won the race, or listening failed with nobody there.
            switch (handOver(name, startRequest)) {
            case Handover::Done:
                return 0;
            case Handover::Busy:
                return tellClientBusy(app);
            case Handover::NoClient:
                consoleLog(QStringLiteral("[halvex-instance] running without the single-instance socket"));
                break;
            }
        }
    }
    if (startRequest.command == InstanceRequest::Command::OpenLink)
        earlyLinks << startRequest.link;

    if (screenshotPath.isEmpty())
        HostPlatform::instance().registerUrlSchemes();
    chooseSceneGraphRenderer(HostPlatform::instance());
    chooseRenderLoop();
    // The window opens in the desktop's light or dark look: the question
    // goes out now and is answered while the core loads.
    HostPlatform::instance().prepareSystemBrightness();

    UserAgent::init();
    HalvexFFI::shared().init();

    // Nothing is drawn until the core has repaired networking left over from
    // an earlier run; the call runs on a worker so the process stays responsive.
    HalvexBridge bridge(HalvexFFI::shared());
    SettingsPreferencesStore prefs;
    KeychainSecureStore secureStore;
    AppLifecycle lifecycle;
    lifecycle.followApplication();
    QCoro::connect(bridge.recoverNetworking(), &app, [&] {
        root = std::make_unique<HalvexApp>(HalvexApp::Services{bridge, prefs, secureStore, HostPlatform::instance(),
                                                               SystemEventService::instance(), lifecycle});
        if (!root->start()) {
            QCoreApplication::exit(1);
            return;
        }
        commands.emplace(*root);
        for (const QString &link : std::as_const(earlyLinks))
            root->links().deliver(link);
        earlyLinks.clear();
        if (!screenshotPath.isEmpty())
            WindowScreenshot::saveAfterFirstFrame(root->window(), screenshotPath);
    });
    const int code = QGuiApplication::exec();
    instance.reset();
    commands.reset();
    root.reset();
    // What the window's teardown handed to deleteLater would otherwise never
    // be deleted, the event loop that deletes it having ended; one such
    // object keeps a Qt thread of its own running until the process exits.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    leaveIfCoreCallsRun(code);
    return code;
}
