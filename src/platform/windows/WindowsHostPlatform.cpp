// SPDX-License-Identifier: MIT
#include "WindowsHostPlatform.h"

#include <QSettings>
#include <QVariant>

#include "WindowsPowerEventFilter.h"

#include <QCoreApplication>

#include "theme/ThemeProvider.h"
#include "util/ConsoleLog.h"

#include <QProcess>
#include <QStandardPaths>
#include <QWindow>

#include <windows.h>
#include <dwmapi.h>

HostPlatform *createHostPlatform(QObject *parent)
{
    return new WindowsHostPlatform(parent);
}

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
    constexpr int kTimeoutMs = 2000;
    QProcess reg;
    reg.start(QStringLiteral("reg"),
              {QStringLiteral("query"),
               QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
               QStringLiteral("/v"), QStringLiteral("AppsUseLightTheme")});
    if (!reg.waitForStarted(kTimeoutMs)) {
        consoleLog(QStringLiteral("ThemeProvider: reg query AppsUseLightTheme failed: ") + reg.errorString());
        return m_lastBrightness;
    }
    if (!reg.waitForFinished(kTimeoutMs)) {
        reg.kill();
        reg.waitForFinished(kTimeoutMs);
        consoleLog(QStringLiteral("ThemeProvider: reg query AppsUseLightTheme failed: ") + reg.errorString());
        return m_lastBrightness;
    }
    if (reg.exitStatus() != QProcess::NormalExit || reg.exitCode() != 0)
        return m_lastBrightness;
    m_lastBrightness = ThemeProvider::parseAppsUseLightTheme(QString::fromLocal8Bit(reg.readAllStandardOutput()));
    return m_lastBrightness;
}

void WindowsHostPlatform::setTitleBarDark(QWindow *window, bool dark)
{
    if (!window)
        return;
    // DWMWA_USE_IMMERSIVE_DARK_MODE is 20 since Windows 10 20H1 and was 19
    // before it; a failure is of no consequence.
    constexpr DWORD kImmersiveDarkMode = 20;
    constexpr DWORD kImmersiveDarkModeBefore20H1 = 19;
    const auto hwnd = reinterpret_cast<HWND>(window->winId());
    const BOOL value = dark ? TRUE : FALSE;
    if (FAILED(DwmSetWindowAttribute(hwnd, kImmersiveDarkMode, &value, sizeof value)))
        DwmSetWindowAttribute(hwnd, kImmersiveDarkModeBefore20H1, &value, sizeof value);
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
    // The 64-bit view: a 32-bit build would otherwise read the redirected key.
    const QSettings key(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\SQMClient"),
                        QSettings::Registry64Format);
    const QVariant value = key.value(QStringLiteral("MachineId"));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString id = value.toString();
    if (id.isEmpty())
        return std::nullopt;
    return id;
}
