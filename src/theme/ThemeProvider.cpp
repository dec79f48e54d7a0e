// SPDX-License-Identifier: MIT
#include "ThemeProvider.h"

#include "services/storage/MemoryPreferencesStore.h"
#include "services/storage/PreferencesStore.h"

#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QWindow>

namespace {

// Stands in for the application root in an engine that has none (the theme
// gallery, UI tests of single screens): the choice lives in memory only.
class StandaloneThemeProvider : public QObject {
    Q_OBJECT

public:
    explicit StandaloneThemeProvider(QObject *parent)
        : QObject(parent), provider(store, HostPlatform::instance(), ThemeProvider::kDefaultPollInterval, this)
    {
    }

    // Declared before provider and so built first, which matters because provider's constructor
    // already reads the store in load().
    MemoryPreferencesStore store;
    // A member that also has this object as its parent: it is destroyed as a member first and
    // leaves the parent's child list, so it is not deleted twice.
    ThemeProvider provider;
};

// The toolkit's own idea of the system brightness: a dark window colour in
// the application palette.
bool toolkitPrefersDark()
{
    if (!qGuiApp)
        return false;
    // lightness() runs from 0 to 255: a white window gives 255 and counts as light, #202020 gives
    // 32 and counts as dark.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

} // namespace

ThemeProvider::ThemeProvider(PreferencesStore &store, HostPlatform &host, std::chrono::milliseconds pollInterval,
                             QObject *parent)
    : QObject(parent), m_store(store), m_host(host)
{
    m_watcher.setInterval(pollInterval);
    connect(&m_watcher, &QTimer::timeout, this, &ThemeProvider::readSystemBrightness);
    load();
    startBrightnessWatcher();
}

ThemeProvider::~ThemeProvider() = default;

void ThemeProvider::load()
{
    const QString stored = m_store.string(kThemeModeKey).value_or(QString());
    if (stored == QLatin1String("light")) {
        m_mode = Mode::Light;
    } else if (stored == QLatin1String("dark")) {
        m_mode = Mode::Dark;
    } else {
        // A missing value and any other text both mean System; setMode() relies on this when it
        // removes the key.
        m_mode = Mode::System;
    }
    emit changed();
    syncWindowTitleBar();
}

void ThemeProvider::setMode(Mode mode)
{
    m_mode = mode;
    // Sent before the store is written: a slot sees the new mode, but the store still holds the
    // old choice.
    emit changed();
    syncWindowTitleBar();
    switch (mode) {
    case Mode::Light:
        m_store.setString(kThemeModeKey, QStringLiteral("light"));
        break;
    case Mode::Dark:
        m_store.setString(kThemeModeKey, QStringLiteral("dark"));
        break;
    case Mode::System:
        m_store.remove(kThemeModeKey);
        break;
    }
}

ThemeProvider::Mode ThemeProvider::effectiveMode() const
{
    if (m_mode != Mode::System)
        return m_mode;
    switch (m_systemBrightness) {
    case Brightness::Dark:
        return Mode::Dark;
    case Brightness::Light:
        return Mode::Light;
    case Brightness::Unknown:
        break;
    }
    // System as a result means undecided; isDark() then falls back on the palette.
    return Mode::System;
}

bool ThemeProvider::isDark() const
{
    const Mode effective = effectiveMode();
    if (effective == Mode::System)
        return toolkitPrefersDark();
    return effective == Mode::Dark;
}

void ThemeProvider::attachWindow(QWindow *window)
{
    m_window = window;
    syncWindowTitleBar();
}

void ThemeProvider::startBrightnessWatcher()
{
    // Reads right away, as the timer's first tick comes only after a whole interval.
    readSystemBrightness();
    m_watcher.start();
}

void ThemeProvider::readSystemBrightness()
{
    const Brightness read = m_host.systemBrightness();
    if (read != m_systemBrightness) {
        m_systemBrightness = read;
        emit changed();
    }
    // Outside the if, so each tick sets a decided flag again, even when the brightness has not
    // changed.
    syncWindowTitleBar();
}

// Only a decided mode touches the title bar; while the system's brightness
// is unknown the window keeps whatever the system gave it.
void ThemeProvider::syncWindowTitleBar()
{
    if (!m_window)
        return;
    switch (effectiveMode()) {
    case Mode::Dark:
        m_host.setTitleBarDark(m_window, true);
        break;
    case Mode::Light:
        m_host.setTitleBarDark(m_window, false);
        break;
    case Mode::System:
        break;
    }
}

ThemeProvider::Brightness ThemeProvider::parseAppsUseLightTheme(const QString &regOutput)
{
    // A line such as "AppsUseLightTheme REG_DWORD 0x0" captures "0", which ends as Dark; 0x1 ends
    // as Light and 0x2 as Unknown.
    static const QRegularExpression pattern(QStringLiteral("AppsUseLightTheme\\s+REG_DWORD\\s+0x([0-9a-fA-F]+)"));
    const QRegularExpressionMatch match = pattern.match(regOutput);
    if (!match.hasMatch())
        return Brightness::Unknown;
    bool ok = false;
    // ok turns false when the digits need more than 64 bits.
    const qulonglong value = match.captured(1).toULongLong(&ok, 16);
    if (!ok)
        return Brightness::Unknown;
    if (value == 0)
        return Brightness::Dark;
    if (value == 1)
        return Brightness::Light;
    return Brightness::Unknown;
}

ThemeProvider *ThemeProvider::attach(QQmlEngine *engine, ThemeProvider *provider)
{
    engine->setProperty(kEngineProperty, QVariant::fromValue<QObject *>(provider));
    // Never leave the engine pointing at a destroyed provider.
    connect(provider, &QObject::destroyed, engine, [engine, provider] {
        // Another provider may have been attached since, so the entry is cleared only if it still
        // names the destroyed one.
        if (engine->property(kEngineProperty).value<QObject *>() == provider)
            engine->setProperty(kEngineProperty, QVariant());
    });
    return provider;
}

ThemeProvider *ThemeProvider::fromEngine(QQmlEngine *engine)
{
    // Null when nothing is attached: an unset property yields a null pointer, and qobject_cast
    // passes it on.
    return qobject_cast<ThemeProvider *>(engine->property(kEngineProperty).value<QObject *>());
}

ThemeProvider *ThemeProvider::create(QQmlEngine *qmlEngine, QJSEngine *jsEngine)
{
    Q_UNUSED(jsEngine)
    ThemeProvider *provider = fromEngine(qmlEngine);
    // The first request on an engine without a provider makes one that the engine owns as a child;
    // attach() records it, so later calls find the same one.
    if (!provider)
        provider = attach(qmlEngine, &(new StandaloneThemeProvider(qmlEngine))->provider);
    // Keeps QML from deleting the provider, which may be a member of StandaloneThemeProvider and
    // not a heap object of its own.
    QJSEngine::setObjectOwnership(provider, QJSEngine::CppOwnership);
    return provider;
}

#include "ThemeProvider.moc"
