// SPDX-License-Identifier: MIT
#include "HalvexThemes.h"

#include "ColorScheme.h"

namespace {

QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

QColor withOpacity(QRgb value, qreal opacity)
{
    QColor color = QColor::fromRgba(value);
    color.setAlphaF(opacity);
    return color;
}

constexpr QRgb kBrandGreen = 0xFF00E676;
constexpr QRgb kBlue = 0xFF448AFF;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
// The state colours both themes share (Theme.stateGood, stateFair, statePoor).
constexpr QRgb kStateGood = 0xFF00E676;
constexpr QRgb kStateFair = 0xFFFFC107;
constexpr QRgb kStatePoor = 0xFFFF5252;

ColorScheme darkScheme()
{
    ColorScheme s;
    s.primary = argb(kBrandGreen);
    s.onPrimary = argb(0xFF12121F);
    s.secondary = argb(0xFFFFC107);
    s.onSecondary = argb(0xFF12121F);
    s.error = argb(0xFFFF5252);
    s.onError = argb(kWhite);
    s.surface = argb(0xFF1A1A2E);
    s.onSurface = argb(0xFFE8E8EB);
    s.primaryContainer = argb(0xFF0D2818);
    s.onPrimaryContainer = argb(0xFF69F0AE);
    s.secondaryContainer = withOpacity(0xFFFF8F00, 0.15);
    s.onSecondaryContainer = argb(0xFFFFE082);
    s.tertiary = argb(kBlue);
    s.onTertiary = argb(kWhite);
    s.onSurfaceVariant = argb(0xFF8E8E9E);
    s.outline = argb(0xFF3A3A50);
    s.outlineVariant = argb(0xFF2A2A3E);
    s.shadow = argb(kBlack);
    s.inverseSurface = argb(0xFFF5F5F7);
    s.onInverseSurface = argb(0xFF1A1A2E);
    s.surfaceTint = argb(kBrandGreen);
    return s;
}

ColorScheme lightScheme()
{
    ColorScheme s;
    s.primary = argb(kBrandGreen);
    s.onPrimary = argb(kWhite);
    s.secondary = argb(0xFFFF8F00);
    s.onSecondary = argb(kWhite);
    s.error = argb(0xFFD32F2F);
    s.onError = argb(kWhite);
    s.surface = argb(kWhite);
    s.onSurface = argb(0xFF1A1A2E);
    s.primaryContainer = withOpacity(kBrandGreen, 0.10);
    s.onPrimaryContainer = argb(0xFF00C853);
    s.secondaryContainer = withOpacity(0xFFFFC107, 0.12);
    s.onSecondaryContainer = argb(0xFFFF8F00);
    s.tertiary = argb(kBlue);
    s.onTertiary = argb(kWhite);
    s.onSurfaceVariant = argb(0xFF555568);
    s.outline = argb(0xFF8E8E9E);
    s.outlineVariant = argb(0xFFCCCCD0);
    s.shadow = withOpacity(kBlack, 0.12);
    s.inverseSurface = argb(0xFF1A1A2E);
    s.onInverseSurface = argb(0xFFE8E8EB);
    s.surfaceTint = argb(0xFF00C853);
    return s;
}

QColor translucent(QColor color, qreal opacity)
{
    color.setAlphaF(opacity);
    return color;
}

// The component rules both themes share; only a few fills differ by
// brightness.
ThemeData buildTheme(const ColorScheme &s, bool dark, QColor windowBackground)
{
    ThemeData t;
    t.dark = dark;

    t.primary = s.primary;
    t.onPrimary = s.onPrimary;
    t.secondary = s.secondary;
    t.onSecondary = s.onSecondary;
    t.error = s.error;
    t.onError = s.onError;
    t.surface = s.surface;
    t.onSurface = s.onSurface;
    t.primaryContainer = s.primaryContainer;
    t.onPrimaryContainer = s.onPrimaryContainer;
    t.secondaryContainer = s.secondaryContainer;
    t.onSecondaryContainer = s.onSecondaryContainer;
    t.tertiary = s.tertiary;
    t.onTertiary = s.onTertiary;
    t.onSurfaceVariant = s.onSurfaceVariant;
    t.outline = s.outline;
    t.outlineVariant = s.outlineVariant;
    t.shadow = s.shadow;
    t.inverseSurface = s.inverseSurface;
    t.onInverseSurface = s.onInverseSurface;
    t.surfaceTint = s.surfaceTint;
    t.windowBackground = windowBackground;

    t.titleBarBackground = windowBackground;
    t.titleBarForeground = s.onSurface;

    t.cardColor = dark ? argb(0xFF222236) : argb(kWhite);
    t.cardBorder = s.outlineVariant;

    t.filledButtonBackground = s.primary;
    t.filledButtonForeground = s.onPrimary;
    t.outlinedButtonForeground = s.primary;
    t.outlinedButtonBorder = s.outline;
    t.textButtonForeground = s.primary;
    t.fabBackground = s.primary;
    t.fabForeground = s.onPrimary;

    t.fieldFill = dark ? argb(0xFF222236) : argb(0xFFF5F5F7);
    t.fieldBorder = s.outline;
    t.fieldEnabledBorder = s.outlineVariant;
    t.fieldFocusedBorder = s.primary;

    t.snackbarBackground = dark ? argb(0xFF2A2A3E) : argb(0xFF1A1A2E);
    t.snackbarForeground = dark ? argb(0xFFE8E8EB) : argb(kWhite);

    t.divider = s.outlineVariant;

    t.switchThumbOn = s.primary;
    t.switchThumbOff = s.onSurfaceVariant;
    t.switchTrackOn = translucent(s.primary, 0.30);
    t.switchTrackOff = s.outlineVariant;

    t.segmentSelectedBackground = translucent(s.primary, 0.12);
    t.segmentSelectedForeground = s.primary;
    t.segmentForeground = s.onSurfaceVariant;

    t.navigationBackground = windowBackground;
    t.navigationIndicator = translucent(s.primary, 0.12);
    t.navigationSelected = s.primary;
    t.navigationUnselected = s.onSurfaceVariant;

    t.primaryText = s.primary;
    t.secondaryText = s.secondary;
    t.tertiaryText = s.tertiary;
    t.onPrimaryContainerText = s.onPrimaryContainer;
    t.onSecondaryContainerText = s.onSecondaryContainer;
    t.stateGoodText = argb(kStateGood);
    t.stateFairText = argb(kStateFair);
    t.statePoorText = argb(kStatePoor);
    t.warningText = argb(0xFFFB8C00);
    t.amberBannerBackground = withOpacity(0xFFB8860B, 0.14);
    t.amberBannerText = argb(0xFF8A6D00);
    t.successBannerBackground = withOpacity(0xFF2E7D32, 0.14);
    t.successBannerText = argb(0xFF1B5E20);
    t.errorFill = s.error;
    t.focusRing = s.primary;
    return t;
}

} // namespace

ThemeData halvexLightTheme()
{
    return buildTheme(lightScheme(), false, argb(0xFFF5F5F7));
}

ThemeData halvexDarkTheme()
{
    return buildTheme(darkScheme(), true, argb(0xFF12121F));
}
