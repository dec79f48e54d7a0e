// SPDX-License-Identifier: MIT
#pragma once

#include "services/host/HostPlatform.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

class PreferencesStore;
class QJSEngine;
class QQmlEngine;

// The user's light/dark/system choice, the operating system's brightness as
// last read, and the native title bar kept in step with the result.
//
// The system brightness is re-read through HostPlatform every pollInterval
// (4 s in the product). Persisted under the preference "theme_mode": "light"
// or "dark", absent for system.
//
// QML reaches the instance as the singleton `ThemeProvider`; the application
// root attaches its own before loading QML (see attach()).
class ThemeProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(Mode effectiveMode READ effectiveMode NOTIFY changed)
    Q_PROPERTY(bool dark READ isDark NOTIFY changed)

public:
    enum class Mode { System, Light, Dark };
    Q_ENUM(Mode)
    using Brightness = HostPlatform::Brightness;

    static inline const QString kThemeModeKey = QStringLiteral("theme_mode");
    static constexpr std::chrono::milliseconds kDefaultPollInterval{4000};
    // Engine property under which QML finds the root's instance.
    static constexpr const char *kEngineProperty = "themeProvider";

    // Reads the stored choice and the system brightness at once, then keeps
    // re-reading the brightness every pollInterval.
    ThemeProvider(PreferencesStore &store, HostPlatform &host,
                  std::chrono::milliseconds pollInterval = kDefaultPollInterval, QObject *parent = nullptr);
    ~ThemeProvider() override;

    Mode mode() const { return m_mode; }
    // Sets the choice, notifies, syncs the title bar, then stores "light" or
    // "dark" under "theme_mode", or removes the key for System.
    Q_INVOKABLE void setMode(ThemeProvider::Mode mode);

    // The operating system's brightness as last read.
    Brightness systemBrightness() const { return m_systemBrightness; }

    // Light or Dark when the choice or the system decides; System while the
    // choice is System and the system's brightness is unknown.
    Mode effectiveMode() const;
    // The effective mode resolved to a yes/no, asking the toolkit's own
    // palette when the system's brightness is unknown.
    bool isDark() const;

    // The window whose native title bar follows the effective mode. Synced
    // at once; the provider keeps only a weak reference.
    Q_INVOKABLE void attachWindow(QWindow *window);

    // Brightness from the output of
    // `reg query HKCU\...\Themes\Personalize /v AppsUseLightTheme`:
    // 0x0 dark, 0x1 light, anything else or no such line unknown.
    static Brightness parseAppsUseLightTheme(const QString &regOutput);

    // Publishes provider to engine's QML; must precede the first use of
    // `ThemeProvider` or `Theme` there. Returns provider.
    static ThemeProvider *attach(QQmlEngine *engine, ThemeProvider *provider);
    // The instance attached to engine, or nullptr.
    static ThemeProvider *fromEngine(QQmlEngine *engine);
    // The attached instance; an engine without one gets its own, with an
    // in-memory preferences store and the real host.
    static ThemeProvider *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

signals:
    void changed();

private:
    void load();
    void startBrightnessWatcher();
    void readSystemBrightness();
    void syncWindowTitleBar();

    PreferencesStore &m_store;
    HostPlatform &m_host;
    Mode m_mode = Mode::System;
    Brightness m_systemBrightness = Brightness::Unknown;
    QTimer m_watcher;
    QPointer<QWindow> m_window;
};
