// SPDX-License-Identifier: MIT
#include "WindowsHostPlatform.h"

#include "WindowsPowerEventFilter.h"
#include "services/core/WorkerCall.h"
#include "services/core/WorkerThreads.h"
#include "util/ConsoleLog.h"

#include "LocalAuthentication.h"
#include "MachineId.h"
#include "Registry.h"
#include "SystemTheme.h"
#include "TitleBar.h"
#include "UrlSchemes.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QWindow>

#include <functional>
#include <string>

namespace {

const QString LogTag = QStringLiteral("[host] ");

// The window a prompt belongs to: the focused one, else any visible one.
HWND ownerWindow()
{
    QWindow *window = QGuiApplication::focusWindow();
    if (!window) {
        const auto windows = QGuiApplication::topLevelWindows();
        for (QWindow *candidate : windows) {
            if (candidate->isVisible()) {
                window = candidate;
                break;
            }
        }
    }
    return window ? reinterpret_cast<HWND>(window->winId()) : nullptr;
}

} // namespace

HostPlatform *createHostPlatform(QObject *parent)
{
    return new WindowsHostPlatform(parent);
}

WindowsHostPlatform::WindowsHostPlatform(QObject *parent) : HostPlatform(parent) { }

QString WindowsHostPlatform::coreLogPath() const
{
    return qEnvironmentVariable("LOCALAPPDATA") + QStringLiteral("\\halvex\\halvex.log");
}

QString WindowsHostPlatform::appSupportDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString WindowsHostPlatform::downloadsDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QString WindowsHostPlatform::documentsDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

HostPlatform::Brightness WindowsHostPlatform::systemBrightness() const
{
    switch (win32::readAppsBrightness()) {
    case win32::AppsBrightness::Light:
        return Brightness::Light;
    case win32::AppsBrightness::Dark:
        return Brightness::Dark;
    case win32::AppsBrightness::Unknown:
        break;
    }
    return Brightness::Unknown;
}

void WindowsHostPlatform::setTitleBarDark(QWindow *window, bool dark)
{
    if (!window)
        return;
    // A refusal (a system without the attribute) leaves the caption as the
    // system draws it; there is nothing else to do about it.
    win32::setDarkTitleBar(reinterpret_cast<HWND>(window->winId()), dark);
}

void WindowsHostPlatform::watchPowerEvents()
{
    if (m_watchingPower)
        return;
    m_watchingPower = true;
    // Lives as long as the process, like the platform object itself.
    auto *filter = new WindowsPowerEventFilter([this] { emit willSleep(); }, [this] { emit wokeUp(); });
    QCoreApplication::instance()->installNativeEventFilter(filter);
}

std::optional<QString> WindowsHostPlatform::machineId() const
{
    const std::optional<std::wstring> id = win32::readMachineId();
    if (!id)
        return std::nullopt;
    return QString::fromStdWString(*id);
}

void WindowsHostPlatform::registerUrlSchemes()
{
    const std::wstring executable = win32::currentExecutablePath();
    if (executable.empty()) {
        consoleLog(LogTag + QStringLiteral("link schemes not registered: the executable's path is unknown"));
        return;
    }
    const LSTATUS error = win32::registerLinkSchemes(executable);
    if (error != ERROR_SUCCESS) {
        consoleLog(LogTag + QStringLiteral("link schemes not registered: ")
                   + QString::fromStdWString(win32::errorText(DWORD(error))));
    }
}

void WindowsHostPlatform::checkHelloInBackground() const
{
    if (m_helloCheckStarted.exchange(true))
        return;
    // The check asks a WinRT class and waits for its answer: never on the
    // UI thread. The flag outlives this object if the process ends first.
    std::function<void()> work = [ready = m_helloReady] {
        *ready = win32::methodFor(win32::checkHelloAvailability()) == win32::AuthMethod::Hello;
    };
    WorkerThreads::start(std::move(work));
}

QStringList WindowsHostPlatform::enrolledLocalAuthKinds() const
{
    checkHelloInBackground();
    const win32::AuthMethod method = *m_helloReady ? win32::AuthMethod::Hello : win32::AuthMethod::CredentialPrompt;
    return {QString::fromWCharArray(win32::authKindFor(method))};
}

QCoro::Task<bool> WindowsHostPlatform::authenticateLocally(QString reason)
{
    const HWND owner = ownerWindow();
    const std::wstring caption = QCoreApplication::applicationName().toStdWString();
    const std::wstring message = reason.toStdWString();
    // Named, not a temporary: GCC 12 mishandles lambda temporaries in
    // coroutine bodies. The worker holds only plain values.
    std::function<win32::AuthOutcome()> verify = [owner, caption, message] {
        return win32::authenticateUser(owner, caption, message);
    };
    const win32::AuthOutcome outcome = co_await WorkerCall::run<win32::AuthOutcome>(std::move(verify));
    // The outcome only: no user name, password or PIN ever reaches a log.
    if (outcome != win32::AuthOutcome::Verified && outcome != win32::AuthOutcome::Canceled)
        consoleLog(LogTag + QStringLiteral("local authentication: ")
                   + QString::fromLatin1(win32::outcomeName(outcome)));
    co_return outcome == win32::AuthOutcome::Verified;
}
