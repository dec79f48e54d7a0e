// SPDX-License-Identifier: MIT
#include "HalvexThemes.h"

#include "ColorScheme.h"

namespace {

// Builds the light and the dark theme from fixed colours. A scheme function fills the roles, and
// buildTheme copies them and derives most component colours from them, so a changed role reaches
// buttons, fields and navigation by itself. The two public functions at the end pair a scheme with
// its brightness flag and window background; these must belong together, as nothing compares them.
// No state is kept, and each call builds a new value.
QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

QColor withOpacity(QRgb value, qreal opacity)
{
    QColor color = QColor::fromRgba(value);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

constexpr QRgb kBrandGreen = 0xFF00E676;
constexpr QRgb kBlue = 0xFF448AFF;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
// The state colours the dark theme shows as text (Theme.stateGoodText,
// stateFairText); the poor state is the error text in both themes.
constexpr QRgb kStateGood = 0xFF00E676;
constexpr QRgb kStateFair = 0xFFFFC107;
// The brand green's hue, deep enough for text on the light grounds (4.5:1)
// and for a white label on it; also where the light theme marks a control
// or its state in the primary (3:1 against the light grounds).
constexpr QRgb kDeepGreen = 0xFF006B35;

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
    // Lighter than the brand's 0xFF8E8E9E, which a hovered row's tint
    // brought down to 3.3:1.
    s.onSurfaceVariant = argb(0xFFB0B0BE);
    // The boundary of fields, outlined buttons and segments: 3:1 on the
    // page and on cards (the brand's 0xFF3A3A50 gave 1.7:1).
    s.outline = argb(0xFF78788F);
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
    // 3:1 on the page (the brand's 0xFF8E8E9E gave 2.96:1).
    s.outline = argb(0xFF7A7A8A);
    s.outlineVariant = argb(0xFFCCCCD0);
    s.shadow = withOpacity(kBlack, 0.12);
    s.inverseSurface = argb(0xFF1A1A2E);
    s.onInverseSurface = argb(0xFFE8E8EB);
    s.surfaceTint = argb(0xFF00C853);
    return s;
}

QColor translucent(QColor color, qreal opacity)
{
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

// The text tones (see ThemeData). The dark theme's grounds are dark enough
// for most bright colours as they are; the light theme takes deep tones of
// the same hues.
void applyTextTones(ThemeData &t, const ColorScheme &s, bool dark)
{
    const QColor deepGreen = argb(kDeepGreen);
    const QColor deepRed = argb(0xFFB71C1C);
    const QColor deepOrange = argb(0xFF8F5100);
    t.primaryText = dark ? s.primary : deepGreen;
    // Light enough for a hovered row (the sign-out row) in the dark theme.
    t.errorText = dark ? argb(0xFFFF9090) : deepRed;
    t.secondaryText = dark ? s.secondary : deepOrange;
    t.tertiaryText = dark ? argb(0xFF7AACFF) : argb(0xFF1957C2);
    t.onPrimaryContainerText = dark ? s.onPrimaryContainer : argb(0xFF006B2D);
    t.onSecondaryContainerText = dark ? s.onSecondaryContainer : deepOrange;
    t.stateGoodText = dark ? argb(kStateGood) : deepGreen;
    t.stateFairText = dark ? argb(kStateFair) : argb(0xFF7A5C00);
    t.statePoorText = t.errorText;
    t.warningText = dark ? argb(0xFFFB8C00) : deepOrange;
    t.amberBannerBackground = withOpacity(0xFFB8860B, 0.14);
    t.amberBannerText = dark ? argb(0xFFE6BE2E) : argb(0xFF665100);
    t.successBannerBackground = withOpacity(0xFF2E7D32, 0.14);
    t.successBannerText = dark ? argb(0xFF81C784) : argb(0xFF1B5E20);
    // White on the dark theme's bright red reads at 3.2:1 only.
    t.errorFill = argb(0xFFD32F2F);
    // On the dark page a little lighter than the deep green, so the
    // button still stands out from it (3:1).
    t.primaryFill = dark ? argb(0xFF007D40) : deepGreen;
    t.focusRing = dark ? s.primary : deepGreen;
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

    // The primary where it is text, carries a label or marks a control or
    // its state: the bright brand green gives 1.5 to 1.7:1 on the light
    // grounds, so the light theme takes the deep green.
    const QColor markedPrimary = dark ? s.primary : argb(kDeepGreen);
    t.filledButtonBackground = markedPrimary;
    t.filledButtonForeground = s.onPrimary;
    t.outlinedButtonForeground = markedPrimary;
    t.outlinedButtonBorder = s.outline;
    t.textButtonForeground = markedPrimary;
    t.fabBackground = markedPrimary;
    t.fabForeground = s.onPrimary;

    t.fieldFill = dark ? argb(0xFF222236) : argb(0xFFF5F5F7);
    t.fieldBorder = s.outline;
    // The outline, not the faint outline variant: a field must stand out
    // from the page and from its own fill (3:1).
    t.fieldEnabledBorder = s.outline;
    t.fieldFocusedBorder = markedPrimary;

    t.snackbarBackground = dark ? argb(0xFF2A2A3E) : argb(0xFF1A1A2E);
    t.snackbarForeground = dark ? argb(0xFFE8E8EB) : argb(kWhite);

    t.divider = s.outlineVariant;

    t.switchThumbOn = markedPrimary;
    t.switchThumbOff = s.onSurfaceVariant;
    t.switchTrackOn = translucent(s.primary, 0.30);
    t.switchTrackOff = s.outlineVariant;

    t.segmentSelectedBackground = translucent(s.primary, 0.12);
    t.segmentSelectedForeground = markedPrimary;
    t.segmentForeground = s.onSurfaceVariant;

    t.navigationBackground = windowBackground;
    t.navigationIndicator = translucent(s.primary, 0.12);
    t.navigationSelected = markedPrimary;
    t.navigationUnselected = s.onSurfaceVariant;

    applyTextTones(t, s, dark);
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
