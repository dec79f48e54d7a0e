// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>

#include <array>

// One complete theme: the scheme's roles, the window background and the
// colours every themed control takes from them. Flat, so that a transition
// can blend all of them the same way (see kThemeColors).
struct ThemeData {
    // Kept out of kThemeColors, whose entries must all be pointers to QColor members, so code
    // looping over that table never touches it. Whoever copies or blends a theme through the table
    // has to carry this flag over separately.
    bool dark = false;

    // Scheme roles.
    QColor primary;
    // Like every colour in the struct it has no initializer and starts as an invalid QColor. Code
    // that builds a theme has to fill each field, because nothing here supplies a fallback.
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor tertiary;
    QColor onTertiary;
    QColor onSurfaceVariant;
    QColor outline;
    QColor outlineVariant;
    QColor shadow;
    QColor inverseSurface;
    QColor onInverseSurface;
    QColor surfaceTint;
    QColor windowBackground;

    // Controls.
    QColor titleBarBackground;
    // A field added to either group also needs an entry in kThemeColors. The compiler does not
    // report a missing one; the colour would simply be skipped by code that walks the table.
    QColor titleBarForeground;
    QColor cardColor;
    QColor cardBorder;
    QColor filledButtonBackground; // filled and raised buttons
    QColor filledButtonForeground;
    QColor outlinedButtonForeground;
    QColor outlinedButtonBorder;
    QColor textButtonForeground;
    QColor fabBackground;
    QColor fabForeground;
    QColor fieldFill;
    QColor fieldBorder;
    QColor fieldEnabledBorder;
    QColor fieldFocusedBorder;
    QColor snackbarBackground;
    QColor snackbarForeground;
    QColor divider;
    QColor switchThumbOn;
    QColor switchThumbOff;
    QColor switchTrackOn;
    QColor switchTrackOff;
    QColor segmentSelectedBackground;
    QColor segmentSelectedForeground;
    QColor segmentForeground;
    QColor navigationBackground;
    QColor navigationIndicator;
    QColor navigationSelected;
    QColor navigationUnselected;

    // Text tones. The state and brand colours above are bright: right for
    // fills, rings and icons, too faint for text on the light grounds (and
    // a few for the dark ones). Each tone keeps its colour's hue, dark or
    // light enough for 4.5:1 on every ground it is shown on
    // (tests/unit/theme_contrast holds the pairs).
    QColor primaryText;
    QColor errorText;
    QColor secondaryText; // the secondary (orange/amber) role as text, not "secondary text"
    QColor tertiaryText;
    QColor onPrimaryContainerText;
    QColor onSecondaryContainerText;
    QColor stateGoodText;
    QColor stateFairText;
    QColor statePoorText;
    QColor warningText; // orange: a quota or a payment that needs attention
    // The amber and green notice banners: their ground and their text.
    QColor amberBannerBackground;
    QColor amberBannerText;
    QColor successBannerBackground;
    QColor successBannerText;
    // The error's and the primary's tones under a white label (badges,
    // Material's highlighted buttons, which always label in white).
    QColor errorFill;
    QColor primaryFill;
    // The keyboard focus ring: 3:1 against every ground.
    QColor focusRing;
};

// Every colour of a ThemeData, for code that treats them alike.
inline constexpr std::array kThemeColors = {
    &ThemeData::primary,
    &ThemeData::onPrimary,
    &ThemeData::secondary,
    &ThemeData::onSecondary,
    &ThemeData::error,
    &ThemeData::onError,
    &ThemeData::surface,
    &ThemeData::onSurface,
    &ThemeData::primaryContainer,
    &ThemeData::onPrimaryContainer,
    &ThemeData::secondaryContainer,
    &ThemeData::onSecondaryContainer,
    &ThemeData::tertiary,
    &ThemeData::onTertiary,
    &ThemeData::onSurfaceVariant,
    &ThemeData::outline,
    &ThemeData::outlineVariant,
    &ThemeData::shadow,
    &ThemeData::inverseSurface,
    &ThemeData::onInverseSurface,
    &ThemeData::surfaceTint,
    &ThemeData::windowBackground,
    &ThemeData::titleBarBackground,
    &ThemeData::titleBarForeground,
    &ThemeData::cardColor,
    &ThemeData::cardBorder,
    &ThemeData::filledButtonBackground,
    &ThemeData::filledButtonForeground,
    &ThemeData::outlinedButtonForeground,
    &ThemeData::outlinedButtonBorder,
    &ThemeData::textButtonForeground,
    &ThemeData::fabBackground,
    &ThemeData::fabForeground,
    &ThemeData::fieldFill,
    &ThemeData::fieldBorder,
    &ThemeData::fieldEnabledBorder,
    &ThemeData::fieldFocusedBorder,
    &ThemeData::snackbarBackground,
    &ThemeData::snackbarForeground,
    &ThemeData::divider,
    &ThemeData::switchThumbOn,
    &ThemeData::switchThumbOff,
    &ThemeData::switchTrackOn,
    &ThemeData::switchTrackOff,
    &ThemeData::segmentSelectedBackground,
    &ThemeData::segmentSelectedForeground,
    &ThemeData::segmentForeground,
    &ThemeData::navigationBackground,
    &ThemeData::navigationIndicator,
    &ThemeData::navigationSelected,
    &ThemeData::navigationUnselected,
    &ThemeData::primaryText,
    &ThemeData::errorText,
    &ThemeData::secondaryText,
    &ThemeData::tertiaryText,
    &ThemeData::onPrimaryContainerText,
    &ThemeData::onSecondaryContainerText,
    &ThemeData::stateGoodText,
    &ThemeData::stateFairText,
    &ThemeData::statePoorText,
    &ThemeData::warningText,
    &ThemeData::amberBannerBackground,
    &ThemeData::amberBannerText,
    &ThemeData::successBannerBackground,
    &ThemeData::successBannerText,
    &ThemeData::errorFill,
    &ThemeData::primaryFill,
    &ThemeData::focusRing,
};

// Sizes shared by both themes, in logical pixels.
namespace ThemeMetrics {
// A plain C string, because a QString cannot be a constexpr constant. The lookup in useThemeFont()
// compares it exactly, case included, so "inter" would not find a family listed as "Inter".
inline constexpr const char *kFontFamily = "Inter";
inline constexpr qreal kTitleFontSize = 20;
// A font weight rather than a pixel size, as are the other constants with Weight in their names.
inline constexpr int kTitleFontWeight = 700;
// Added after each letter, so a title of ten letters comes out about 3 pixels narrower.
inline constexpr qreal kTitleLetterSpacing = -0.3;
inline constexpr qreal kCardRadius = 14;
inline constexpr qreal kCardBorderWidth = 1;
inline constexpr qreal kButtonRadius = 12;
inline constexpr qreal kFilledButtonPaddingH = 24;
inline constexpr qreal kFilledButtonPaddingV = 14;
inline constexpr qreal kOutlinedButtonPaddingH = 20;
// Equal to kFilledButtonPaddingV; change both together if outlined and filled buttons are to keep
// matching heights in a row.
inline constexpr qreal kOutlinedButtonPaddingV = 14;
inline constexpr qreal kTextButtonFontSize = 14;
inline constexpr int kTextButtonFontWeight = 600;
inline constexpr qreal kFabRadius = 16;
inline constexpr qreal kFabElevation = 2;
inline constexpr qreal kFieldRadius = 12;
inline constexpr qreal kFieldPaddingH = 16;
inline constexpr qreal kFieldPaddingV = 14;
// On a display scaled by 2 this is exactly 3 physical pixels. At scale 1 it falls between whole
// pixels, so the edge depends on how the renderer rounds or smooths it.
inline constexpr qreal kFieldFocusedBorderWidth = 1.5;
inline constexpr qreal kSnackbarRadius = 12;
inline constexpr qreal kDividerThickness = 1;
inline constexpr qreal kNavigationLabelSize = 12;
inline constexpr int kNavigationLabelWeightSelected = 600;
inline constexpr int kNavigationLabelWeight = 500;
// Milliseconds, not pixels. It only seeds Theme's transition duration, which can be changed
// afterwards without affecting this constant.
inline constexpr int kTransitionMs = 200;
} // namespace ThemeMetrics
