// SPDX-License-Identifier: MIT
#include "Theme.h"

#include "HalvexThemes.h"
#include "ThemeProvider.h"
#include "WideLayout.h"

#include <QQmlEngine>

namespace {

// Straight interpolation of every channel, alpha included, as the colours
// pass from one theme to the other.
QColor lerp(const QColor &a, const QColor &b, qreal t)
{
    // With t between 0 and 1 the result stays between x and y: 0.2 and 0.6 at t = 0.5 give 0.4.
    const auto mix = [t](float x, float y) { return x + (y - x) * float(t); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                            mix(a.alphaF(), b.alphaF()));
}

ThemeData themeFor(bool dark)
{
    return dark ? halvexDarkTheme() : halvexLightTheme();
}

} // namespace

// Both ends start as the provider's present theme, so the first change already has colours to
// leave from.
Theme::Theme(ThemeProvider &provider, QObject *parent)
    : QObject(parent), m_provider(provider), m_from(themeFor(provider.isDark())), m_to(m_from)
{
    m_transition.setStartValue(0.0);
    m_transition.setEndValue(1.0);
    connect(&m_transition, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        emit colorsChanged();
    });
    connect(&m_transition, &QVariantAnimation::finished, this, [this] {
        m_progress = 1.0;
        emit colorsChanged();
    });
    connect(&m_provider, &ThemeProvider::changed, this, &Theme::follow);
}

void Theme::setTransitionDuration(int ms)
{
    if (ms == m_transitionDuration)
        return;
    m_transitionDuration = ms;
    emit transitionDurationChanged();
}

bool Theme::isTransitioning() const
{
    return m_progress < 1.0;
}

void Theme::follow()
{
    const bool dark = m_provider.isDark();
    // Compared with the target, not the colours on screen, so a repeated signal during a
    // transition does not restart it.
    if (dark == m_to.dark)
        return;
    // A flip in the middle of a transition starts from the colours on screen.
    m_from = current();
    // Must follow current(), which still mixes the old pair of themes.
    m_to = themeFor(dark);
    m_transition.stop();
    emit darkChanged();
    if (m_transitionDuration <= 0) {
        m_progress = 1.0;
        emit colorsChanged();
        return;
    }
    // From here color() yields the m_from values, so the transition begins without a jump.
    m_progress = 0.0;
    m_transition.setDuration(m_transitionDuration);
    m_transition.start();
    emit colorsChanged();
}

QColor Theme::color(QColor ThemeData::*role) const
{
    // At the end the target is returned as it is, with no rounding from the mix.
    if (m_progress >= 1.0)
        return m_to.*role;
    return lerp(m_from.*role, m_to.*role, m_progress);
}

ThemeData Theme::current() const
{
    // Starting from the target gives fields outside kThemeColors, such as dark, their new values
    // at once.
    ThemeData now = m_to;
    for (const auto role : kThemeColors)
        now.*role = color(role);
    return now;
}

bool Theme::isWideLayout(qreal width, qreal height) const
{
    // The leading :: selects the free function; without it this method would call itself.
    return ::isWideLayout(width, height);
}

Theme *Theme::create(QQmlEngine *qmlEngine, QJSEngine *jsEngine)
{
    auto *theme = new Theme(*ThemeProvider::create(qmlEngine, jsEngine), qmlEngine);
    // The engine deletes the theme as its parent, so the JavaScript garbage collector must not.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}
