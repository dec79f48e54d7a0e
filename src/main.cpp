// SPDX-License-Identifier: MIT
#include "BuildConfig.h"
#include "app/HalvexApp.h"
#include "app/WindowScreenshot.h"
#include "services/core/HalvexBridge.h"
#include "services/core/HalvexFFI.h"
#include "services/core/WorkerThreads.h"
#include "services/host/HostPlatform.h"
#include "services/host/UserAgent.h"
#include "services/storage/KeychainSecureStore.h"
#include "services/storage/SettingsPreferencesStore.h"
#include "services/system/AppLifecycle.h"
#include "services/system/SystemEventService.h"
#include "theme/ThemeFont.h"
#include "util/ConsoleLog.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

Q_IMPORT_QML_PLUGIN(HalvexPlugin)

namespace {

const QCommandLineOption kScreenshotOption(QStringLiteral("screenshot"),
                                           QStringLiteral("Save a PNG of the window once it has drawn, then quit."),
                                           QStringLiteral("file"));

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
    if (WorkerThreads::waitUntilIdle(kCoreCallGrace))
        return;
    consoleLog(QStringLiteral("[halvex-bridge] %1 core call(s) still running at exit; leaving without cleanup")
                   .arg(WorkerThreads::running()));
    std::fflush(nullptr);
    std::_Exit(code);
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

} // namespace

int main(int argc, char *argv[])
{
    // Help and version need no display.
    if (asksForTextOnly(argc, argv)) {
        QCoreApplication app(argc, argv);
        describeApplication();
        QCommandLineParser parser;
        processCommandLine(parser, app);
        return 0;
    }

    QGuiApplication app(argc, argv);
    describeApplication();
    QQuickStyle::setStyle(QStringLiteral("Material"));
    useThemeFont();
    QCommandLineParser parser;
    processCommandLine(parser, app);

    UserAgent::init();
    HalvexFFI::shared().init();

    // Nothing is drawn until the core has repaired networking left over from
    // an earlier run; the call runs on a worker so the process stays responsive.
    HalvexBridge bridge(HalvexFFI::shared());
    SettingsPreferencesStore prefs;
    KeychainSecureStore secureStore;
    AppLifecycle lifecycle;
    lifecycle.followApplication();
    std::unique_ptr<HalvexApp> root;
    const QString screenshotPath = parser.value(kScreenshotOption);
    QCoro::connect(bridge.recoverNetworking(), &app, [&] {
        root = std::make_unique<HalvexApp>(
            HalvexApp::Services{bridge, prefs, secureStore, HostPlatform::instance(),
                                SystemEventService::instance(), lifecycle});
        if (!root->start()) {
            QCoreApplication::exit(1);
            return;
        }
        if (!screenshotPath.isEmpty())
            WindowScreenshot::saveAfterFirstFrame(root->window(), screenshotPath);
    });
    const int code = app.exec();
    root.reset();
    leaveIfCoreCallsRun(code);
    return code;
}
