// SPDX-License-Identifier: MIT
#pragma once

#include "ThemeData.h"

#include <QColor>
#include <QObject>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

// Gives QML one object to read colours, fonts and sizes from. Theme colours go through color(),
// which takes a ThemeData field by member pointer, and they share the signal colorsChanged, so one
// emission refreshes every bound one. The state between two themes is held in m_from, m_to and
// m_progress, while dark() and target() answer from m_to alone. Sizes, font values and the three
// state colours are constants without a signal. The engine gets the object from create(), since
// the constructor needs a ThemeProvider.
class QJSEngine;
class QQmlEngine;
class ThemeProvider;

// The current theme as QML reads it: `Theme.primary`, `Theme.cardRadius`,
// `Theme.isWideLayout(width, height)`.
//
// Follows a ThemeProvider: when its dark/light outcome flips, every colour
// moves from the old theme to the new one over transitionDuration (200 ms)
// while `dark` switches at once. Sizes are the same in both themes.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    Q_PROPERTY(
        int transitionDuration READ transitionDuration WRITE setTransitionDuration NOTIFY transitionDurationChanged)
    Q_PROPERTY(QColor primary READ primary NOTIFY colorsChanged)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSecondary READ onSecondary NOTIFY colorsChanged)
    Q_PROPERTY(QColor error READ error NOTIFY colorsChanged)
    Q_PROPERTY(QColor onError READ onError NOTIFY colorsChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY colorsChanged)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondaryContainer READ secondaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSecondaryContainer READ onSecondaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY colorsChanged)
    Q_PROPERTY(QColor onTertiary READ onTertiary NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY colorsChanged)
    Q_PROPERTY(QColor outline READ outline NOTIFY colorsChanged)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY colorsChanged)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY colorsChanged)
    Q_PROPERTY(QColor inverseSurface READ inverseSurface NOTIFY colorsChanged)
    Q_PROPERTY(QColor onInverseSurface READ onInverseSurface NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceTint READ surfaceTint NOTIFY colorsChanged)
    Q_PROPERTY(QColor windowBackground READ windowBackground NOTIFY colorsChanged)
    Q_PROPERTY(QColor titleBarBackground READ titleBarBackground NOTIFY colorsChanged)
    Q_PROPERTY(QColor titleBarForeground READ titleBarForeground NOTIFY colorsChanged)
    Q_PROPERTY(QColor cardColor READ cardColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor cardBorder READ cardBorder NOTIFY colorsChanged)
    Q_PROPERTY(QColor filledButtonBackground READ filledButtonBackground NOTIFY colorsChanged)
    Q_PROPERTY(QColor filledButtonForeground READ filledButtonForeground NOTIFY colorsChanged)
    Q_PROPERTY(QColor outlinedButtonForeground READ outlinedButtonForeground NOTIFY colorsChanged)
    Q_PROPERTY(QColor outlinedButtonBorder READ outlinedButtonBorder NOTIFY colorsChanged)
    Q_PROPERTY(QColor textButtonForeground READ textButtonForeground NOTIFY colorsChanged)
    Q_PROPERTY(QColor fabBackground READ fabBackground NOTIFY colorsChanged)
    Q_PROPERTY(QColor fabForeground READ fabForeground NOTIFY colorsChanged)
    Q_PROPERTY(QColor fieldFill READ fieldFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor fieldBorder READ fieldBorder NOTIFY colorsChanged)
    Q_PROPERTY(QColor fieldEnabledBorder READ fieldEnabledBorder NOTIFY colorsChanged)
    Q_PROPERTY(QColor fieldFocusedBorder READ fieldFocusedBorder NOTIFY colorsChanged)
    Q_PROPERTY(QColor snackbarBackground READ snackbarBackground NOTIFY colorsChanged)
    Q_PROPERTY(QColor snackbarForeground READ snackbarForeground NOTIFY colorsChanged)
    Q_PROPERTY(QColor divider READ divider NOTIFY colorsChanged)
    Q_PROPERTY(QColor switchThumbOn READ switchThumbOn NOTIFY colorsChanged)
    Q_PROPERTY(QColor switchThumbOff READ switchThumbOff NOTIFY colorsChanged)
    Q_PROPERTY(QColor switchTrackOn READ switchTrackOn NOTIFY colorsChanged)
    Q_PROPERTY(QColor switchTrackOff READ switchTrackOff NOTIFY colorsChanged)
    Q_PROPERTY(QColor segmentSelectedBackground READ segmentSelectedBackground NOTIFY colorsChanged)
    Q_PROPERTY(QColor segmentSelectedForeground READ segmentSelectedForeground NOTIFY colorsChanged)
    Q_PROPERTY(QColor segmentForeground READ segmentForeground NOTIFY colorsChanged)
    Q_PROPERTY(QColor navigationBackground READ navigationBackground NOTIFY colorsChanged)
    Q_PROPERTY(QColor navigationIndicator READ navigationIndicator NOTIFY colorsChanged)
    Q_PROPERTY(QColor navigationSelected READ navigationSelected NOTIFY colorsChanged)
    Q_PROPERTY(QColor navigationUnselected READ navigationUnselected NOTIFY colorsChanged)
    Q_PROPERTY(QColor primaryText READ primaryText NOTIFY colorsChanged)
    Q_PROPERTY(QColor errorText READ errorText NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondaryText READ secondaryText NOTIFY colorsChanged)
    Q_PROPERTY(QColor tertiaryText READ tertiaryText NOTIFY colorsChanged)
    Q_PROPERTY(QColor onPrimaryContainerText READ onPrimaryContainerText NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSecondaryContainerText READ onSecondaryContainerText NOTIFY colorsChanged)
    Q_PROPERTY(QColor stateGoodText READ stateGoodText NOTIFY colorsChanged)
    Q_PROPERTY(QColor stateFairText READ stateFairText NOTIFY colorsChanged)
    Q_PROPERTY(QColor statePoorText READ statePoorText NOTIFY colorsChanged)
    Q_PROPERTY(QColor warningText READ warningText NOTIFY colorsChanged)
    Q_PROPERTY(QColor amberBannerBackground READ amberBannerBackground NOTIFY colorsChanged)
    Q_PROPERTY(QColor amberBannerText READ amberBannerText NOTIFY colorsChanged)
    Q_PROPERTY(QColor successBannerBackground READ successBannerBackground NOTIFY colorsChanged)
    Q_PROPERTY(QColor successBannerText READ successBannerText NOTIFY colorsChanged)
    Q_PROPERTY(QColor errorFill READ errorFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor primaryFill READ primaryFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor focusRing READ focusRing NOTIFY colorsChanged)

    // Colours shared by both themes: good/selected, fair, poor.
    Q_PROPERTY(QColor stateGood READ stateGood CONSTANT)
    Q_PROPERTY(QColor stateFair READ stateFair CONSTANT)
    Q_PROPERTY(QColor statePoor READ statePoor CONSTANT)

    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(qreal titleFontSize READ titleFontSize CONSTANT)
    Q_PROPERTY(int titleFontWeight READ titleFontWeight CONSTANT)
    Q_PROPERTY(qreal titleLetterSpacing READ titleLetterSpacing CONSTANT)
    Q_PROPERTY(qreal cardRadius READ cardRadius CONSTANT)
    Q_PROPERTY(qreal cardBorderWidth READ cardBorderWidth CONSTANT)
    Q_PROPERTY(qreal buttonRadius READ buttonRadius CONSTANT)
    Q_PROPERTY(qreal filledButtonPaddingH READ filledButtonPaddingH CONSTANT)
    Q_PROPERTY(qreal filledButtonPaddingV READ filledButtonPaddingV CONSTANT)
    Q_PROPERTY(qreal outlinedButtonPaddingH READ outlinedButtonPaddingH CONSTANT)
    Q_PROPERTY(qreal outlinedButtonPaddingV READ outlinedButtonPaddingV CONSTANT)
    Q_PROPERTY(qreal textButtonFontSize READ textButtonFontSize CONSTANT)
    Q_PROPERTY(int textButtonFontWeight READ textButtonFontWeight CONSTANT)
    Q_PROPERTY(qreal fabRadius READ fabRadius CONSTANT)
    Q_PROPERTY(qreal fabElevation READ fabElevation CONSTANT)
    Q_PROPERTY(qreal fieldRadius READ fieldRadius CONSTANT)
    Q_PROPERTY(qreal fieldPaddingH READ fieldPaddingH CONSTANT)
    Q_PROPERTY(qreal fieldPaddingV READ fieldPaddingV CONSTANT)
    Q_PROPERTY(qreal fieldFocusedBorderWidth READ fieldFocusedBorderWidth CONSTANT)
    Q_PROPERTY(qreal snackbarRadius READ snackbarRadius CONSTANT)
    Q_PROPERTY(qreal dividerThickness READ dividerThickness CONSTANT)
    Q_PROPERTY(qreal navigationLabelSize READ navigationLabelSize CONSTANT)
    Q_PROPERTY(int navigationLabelWeightSelected READ navigationLabelWeightSelected CONSTANT)
    Q_PROPERTY(int navigationLabelWeight READ navigationLabelWeight CONSTANT)

public:
    // The provider is kept by reference and not owned, so it has to outlive the Theme. With no
    // default constructor, the QML engine cannot build the singleton itself and goes through
    // create().
    explicit Theme(ThemeProvider &provider, QObject *parent = nullptr);

    // Reads the destination and not the blend, so a binding on dark sees the new value while
    // primary and the others are still on their way from the old theme.
    bool dark() const { return m_to.dark; }
    int transitionDuration() const { return m_transitionDuration; }
    // Sets the one property here that QML may write. The value is in milliseconds, the unit
    // QVariantAnimation uses for its duration, and starts at kTransitionMs (200).
    void setTransitionDuration(int ms);
    // True while colours are on their way from one theme to the other.
    bool isTransitioning() const;

    // The theme the colours are heading to (or showing, once settled).
    const ThemeData &target() const { return m_to; }

    // From here to focusRing() each getter names its ThemeData field and leaves the value to
    // color(), so no getter has to know whether a transition is running. A new colour needs four
    // matching entries: the field in ThemeData, its pointer in kThemeColors, a Q_PROPERTY that
    // notifies colorsChanged, and a getter here. Without the kThemeColors entry it still compiles,
    // but code that walks that array passes the colour by.
    QColor primary() const { return color(&ThemeData::primary); }
    // An "on" role is the colour for text and icons drawn over the role it is named after, so the
    // two are chosen as a pair: onPrimary goes on primary.
    QColor onPrimary() const { return color(&ThemeData::onPrimary); }
    QColor secondary() const { return color(&ThemeData::secondary); }
    QColor onSecondary() const { return color(&ThemeData::onSecondary); }
    QColor error() const { return color(&ThemeData::error); }
    QColor onError() const { return color(&ThemeData::onError); }
    QColor surface() const { return color(&ThemeData::surface); }
    QColor onSurface() const { return color(&ThemeData::onSurface); }
    QColor primaryContainer() const { return color(&ThemeData::primaryContainer); }
    QColor onPrimaryContainer() const { return color(&ThemeData::onPrimaryContainer); }
    QColor secondaryContainer() const { return color(&ThemeData::secondaryContainer); }
    QColor onSecondaryContainer() const { return color(&ThemeData::onSecondaryContainer); }
    QColor tertiary() const { return color(&ThemeData::tertiary); }
    QColor onTertiary() const { return color(&ThemeData::onTertiary); }
    // Unlike the other "on" roles it has no ground of its own name: ThemeData holds no
    // surfaceVariant, so the caller picks the ground.
    QColor onSurfaceVariant() const { return color(&ThemeData::onSurfaceVariant); }
    QColor outline() const { return color(&ThemeData::outline); }
    QColor outlineVariant() const { return color(&ThemeData::outlineVariant); }
    QColor shadow() const { return color(&ThemeData::shadow); }
    QColor inverseSurface() const { return color(&ThemeData::inverseSurface); }
    QColor onInverseSurface() const { return color(&ThemeData::onInverseSurface); }
    QColor surfaceTint() const { return color(&ThemeData::surfaceTint); }
    QColor windowBackground() const { return color(&ThemeData::windowBackground); }
    // Only a colour to read. The system's own title bar is handled apart, by
    // ThemeProvider::syncWindowTitleBar(), which passes a dark or light flag and no colour.
    QColor titleBarBackground() const { return color(&ThemeData::titleBarBackground); }
    QColor titleBarForeground() const { return color(&ThemeData::titleBarForeground); }
    QColor cardColor() const { return color(&ThemeData::cardColor); }
    QColor cardBorder() const { return color(&ThemeData::cardBorder); }
    // Stored as its own field: a change to primary alone does not reach the buttons unless the
    // code that fills ThemeData sets this one too.
    QColor filledButtonBackground() const { return color(&ThemeData::filledButtonBackground); }
    QColor filledButtonForeground() const { return color(&ThemeData::filledButtonForeground); }
    QColor outlinedButtonForeground() const { return color(&ThemeData::outlinedButtonForeground); }
    QColor outlinedButtonBorder() const { return color(&ThemeData::outlinedButtonBorder); }
    QColor textButtonForeground() const { return color(&ThemeData::textButtonForeground); }
    QColor fabBackground() const { return color(&ThemeData::fabBackground); }
    QColor fabForeground() const { return color(&ThemeData::fabForeground); }
    QColor fieldFill() const { return color(&ThemeData::fieldFill); }
    QColor fieldBorder() const { return color(&ThemeData::fieldBorder); }
    QColor fieldEnabledBorder() const { return color(&ThemeData::fieldEnabledBorder); }
    // Pairs with fieldFocusedBorderWidth(); the colour blends during a transition, the width is
    // the same constant in both themes.
    QColor fieldFocusedBorder() const { return color(&ThemeData::fieldFocusedBorder); }
    QColor snackbarBackground() const { return color(&ThemeData::snackbarBackground); }
    QColor snackbarForeground() const { return color(&ThemeData::snackbarForeground); }
    QColor divider() const { return color(&ThemeData::divider); }
    // On and off are separate colours, and the blend here runs between themes, not between the two
    // states. A switch that slides from off to on has to mix switchThumbOff and switchThumbOn
    // itself.
    QColor switchThumbOn() const { return color(&ThemeData::switchThumbOn); }
    QColor switchThumbOff() const { return color(&ThemeData::switchThumbOff); }
    QColor switchTrackOn() const { return color(&ThemeData::switchTrackOn); }
    QColor switchTrackOff() const { return color(&ThemeData::switchTrackOff); }
    // Only the selected segment has a ground colour; the others get segmentForeground() and no
    // ground role.
    QColor segmentSelectedBackground() const { return color(&ThemeData::segmentSelectedBackground); }
    QColor segmentSelectedForeground() const { return color(&ThemeData::segmentSelectedForeground); }
    QColor segmentForeground() const { return color(&ThemeData::segmentForeground); }
    QColor navigationBackground() const { return color(&ThemeData::navigationBackground); }
    QColor navigationIndicator() const { return color(&ThemeData::navigationIndicator); }
    QColor navigationSelected() const { return color(&ThemeData::navigationSelected); }
    QColor navigationUnselected() const { return color(&ThemeData::navigationUnselected); }
    QColor primaryText() const { return color(&ThemeData::primaryText); }
    QColor errorText() const { return color(&ThemeData::errorText); }
    QColor secondaryText() const { return color(&ThemeData::secondaryText); }
    QColor tertiaryText() const { return color(&ThemeData::tertiaryText); }
    QColor onPrimaryContainerText() const { return color(&ThemeData::onPrimaryContainerText); }
    QColor onSecondaryContainerText() const { return color(&ThemeData::onSecondaryContainerText); }
    // The text forms of stateGood(), stateFair() and statePoor(). These come from ThemeData and
    // blend with the theme, while the bright ones are constants.
    QColor stateGoodText() const { return color(&ThemeData::stateGoodText); }
    QColor stateFairText() const { return color(&ThemeData::stateFairText); }
    QColor statePoorText() const { return color(&ThemeData::statePoorText); }
    QColor warningText() const { return color(&ThemeData::warningText); }
    QColor amberBannerBackground() const { return color(&ThemeData::amberBannerBackground); }
    QColor amberBannerText() const { return color(&ThemeData::amberBannerText); }
    QColor successBannerBackground() const { return color(&ThemeData::successBannerBackground); }
    QColor successBannerText() const { return color(&ThemeData::successBannerText); }
    QColor errorFill() const { return color(&ThemeData::errorFill); }
    QColor primaryFill() const { return color(&ThemeData::primaryFill); }
    QColor focusRing() const { return color(&ThemeData::focusRing); }

    // Not taken from m_from or m_to, so it neither blends nor signals, which is what lets its
    // property be CONSTANT. A colour that differs between themes could not live here, as QML does
    // not watch a CONSTANT property for changes. On white this green has a contrast of only about
    // 1.7:1, far below the 4.5:1 asked of text, so words take stateGoodText().
    QColor stateGood() const { return QColor(0x00, 0xE6, 0x76); }
    QColor stateFair() const { return QColor(0xFF, 0xC1, 0x07); }
    QColor statePoor() const { return QColor(0xFF, 0x52, 0x52); }

    // Returns "Inter" whether or not the font is installed; when it is missing, Qt picks a
    // substitute for the name. fromLatin1 suits this plain ASCII name; a family with letters
    // outside Latin-1 would need another conversion.
    QString fontFamily() const { return QString::fromLatin1(ThemeMetrics::kFontFamily); }
    // Logical pixels, so it belongs in font.pixelSize and not in pointSize. pixelSize is a whole
    // number: 20 fits, a fraction would be lost.
    qreal titleFontSize() const { return ThemeMetrics::kTitleFontSize; }
    int titleFontWeight() const { return ThemeMetrics::kTitleFontWeight; }
    // Negative, so the letters move closer: at -0.3 pixel each, a ten-letter title comes out about
    // 3 pixels narrower.
    qreal titleLetterSpacing() const { return ThemeMetrics::kTitleLetterSpacing; }
    qreal cardRadius() const { return ThemeMetrics::kCardRadius; }
    qreal cardBorderWidth() const { return ThemeMetrics::kCardBorderWidth; }
    // There is no radius per button kind; only the fab has its own, fabRadius(), with 16 against
    // 12 here.
    qreal buttonRadius() const { return ThemeMetrics::kButtonRadius; }
    qreal filledButtonPaddingH() const { return ThemeMetrics::kFilledButtonPaddingH; }
    qreal filledButtonPaddingV() const { return ThemeMetrics::kFilledButtonPaddingV; }
    // Narrower than the filled button's 24, while the vertical padding is 14 for both, so labels
    // of one height can give buttons of one height.
    qreal outlinedButtonPaddingH() const { return ThemeMetrics::kOutlinedButtonPaddingH; }
    qreal outlinedButtonPaddingV() const { return ThemeMetrics::kOutlinedButtonPaddingV; }
    qreal textButtonFontSize() const { return ThemeMetrics::kTextButtonFontSize; }
    int textButtonFontWeight() const { return ThemeMetrics::kTextButtonFontWeight; }
    qreal fabRadius() const { return ThemeMetrics::kFabRadius; }
    qreal fabElevation() const { return ThemeMetrics::kFabElevation; }
    qreal fieldRadius() const { return ThemeMetrics::kFieldRadius; }
    qreal fieldPaddingH() const { return ThemeMetrics::kFieldPaddingH; }
    qreal fieldPaddingV() const { return ThemeMetrics::kFieldPaddingV; }
    // One and a half logical pixels make 3 whole device pixels at a scale of 2; at a scale of 1
    // the edge falls inside a pixel.
    qreal fieldFocusedBorderWidth() const { return ThemeMetrics::kFieldFocusedBorderWidth; }
    qreal snackbarRadius() const { return ThemeMetrics::kSnackbarRadius; }
    qreal dividerThickness() const { return ThemeMetrics::kDividerThickness; }
    qreal navigationLabelSize() const { return ThemeMetrics::kNavigationLabelSize; }
    int navigationLabelWeightSelected() const { return ThemeMetrics::kNavigationLabelWeightSelected; }
    int navigationLabelWeight() const { return ThemeMetrics::kNavigationLabelWeight; }

    // The wide (desktop) layout rule for a window of this size.
    Q_INVOKABLE bool isWideLayout(qreal width, qreal height) const;

    // One Theme per engine, following that engine's ThemeProvider.
    static Theme *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

signals:
    // Carries no hint of which colour changed, so each emission makes QML read all the bound theme
    // colours again. A transition needs it at each step; without it the bindings would stay at an
    // older blend.
    void colorsChanged();
    // Kept apart from colorsChanged, so that a binding on dark need not run again at each step of
    // the blend.
    void darkChanged();
    void transitionDurationChanged();

private:
    // ThemeProvider::changed() also fires when isDark() stays as it was, for example on a switch
    // from System to Dark while the system is dark already. The signal alone is therefore no proof
    // of a flip; comparing isDark() with m_to.dark is.
    void follow();
    // The argument is a pointer to a member, not to a colour: &ThemeData::primary picks primary
    // out of whichever ThemeData it is applied to, so one role can be read from both m_from and
    // m_to. The entries of kThemeColors have this same type.
    QColor color(QColor ThemeData::*role) const;
    ThemeData current() const;

    // A reference cannot be pointed elsewhere: this Theme stays with the provider it was built
    // with, even if ThemeProvider::attach() later gives the engine another one.
    ThemeProvider &m_provider;
    ThemeData m_from;
    ThemeData m_to;
    // Starts at 1.0, the m_to end, as a new Theme has no transition under way.
    qreal m_progress = 1.0;
    int m_transitionDuration = ThemeMetrics::kTransitionMs;
    // Declared last and so destroyed first, while the other members still exist. Held by value, it
    // needs no parent and no delete.
    QVariantAnimation m_transition;
};
