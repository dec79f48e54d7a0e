// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AppLocalizations;

// The rules and texts of the subscription screen, the banners and the
// referral screens, as pure functions: `SubscriptionFormat.daysLeft(...)`
// in QML. Texts that come from the string table take the UI language, so a
// binding that calls them follows a change of language.
class SubscriptionFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The colour a subscription, payment or chip is drawn in.
    enum class Tone { Primary, Warning, Error, Muted };
    Q_ENUM(Tone)
    // What the subscription banner shows.
    enum class BannerState { BannerHidden, EndingSoon, Expired };
    Q_ENUM(BannerState)
    // What the trial banner shows.
    enum class TrialBannerState { TrialHidden, Trial, AccessInactive };
    Q_ENUM(TrialBannerState)

    using QObject::QObject;

    // Whole days from now to endAt, cut toward zero (negative once past).
    Q_INVOKABLE static int daysLeft(const QDateTime &endAt, const QDateTime &now);
    // A day count as shown: held between 0 and 999.
    Q_INVOKABLE static int shownDays(qint64 days);

    // Cancelled (cancelledAt set), or the status is "cancelled" or "expired".
    Q_INVOKABLE static bool ending(const QString &status, bool cancelled);
    // Not ending and fewer than 8 days left.
    Q_INVOKABLE static bool warn(const QString &status, bool cancelled, int daysLeft);
    // Error when cancelled; otherwise Warning when warn; otherwise Primary.
    Q_INVOKABLE static SubscriptionFormat::Tone statusTone(const QString &status, bool cancelled, int daysLeft);
    // The status chip: "CANCELLED" when cancelled, otherwise by status, or
    // the status text itself when it is none of the known ones.
    static QString statusChip(const QString &status, bool cancelled, const AppLocalizations &strings);
    Q_INVOKABLE static QString statusChipText(const QString &status, bool cancelled, const QString &languageCode);

    // The local date as year-month-day; "" for an invalid date.
    Q_INVOKABLE static QString dateText(const QDateTime &time);
    // The local date in the short form of the UI language; "" when invalid.
    Q_INVOKABLE static QString shortDateText(const QDateTime &time, const QString &languageCode);

    // amountCents / 100 with two decimals, a space and the currency in
    // capitals: 1999 "usd" reads "19.99 USD".
    Q_INVOKABLE static QString paymentAmount(qint64 amountCents, const QString &currency);
    // succeeded: Primary; refunded: Warning; failed: Error; other: Muted.
    Q_INVOKABLE static SubscriptionFormat::Tone paymentTone(const QString &status);
    // The icon of a payment row: "check", "replay", "cancel" or "hourglass".
    Q_INVOKABLE static QString paymentIcon(const QString &status);

    // Hidden without a subscription; Expired when the status is "expired"
    // or now is after endAt; EndingSoon below 8 days left; Hidden otherwise.
    Q_INVOKABLE static SubscriptionFormat::BannerState bannerState(bool hasSubscription, const QString &status,
                                                                   const QDateTime &endAt, const QDateTime &now);
    // Hidden without a session or a profile; Trial on a trial; AccessInactive
    // when access lapsed and there is no subscription; Hidden otherwise.
    Q_INVOKABLE static SubscriptionFormat::TrialBannerState trialBannerState(bool signedIn, bool hasProfile,
                                                                             bool isTrial, bool accessLapsed,
                                                                             bool hasSubscription);

    // <webOrigin>/app/<language>/sign-up?ref=<code>, the code encoded as a
    // query component.
    Q_INVOKABLE static QString shareLink(const QString &webOrigin, const QString &languageCode, const QString &code);

    // The text of a promo failure's code (ApiException message); any other
    // code, and "" for a failure that was no ApiException, gives the
    // generic text.
    static QString promoError(const QString &code, const AppLocalizations &strings);
    Q_INVOKABLE static QString promoErrorText(const QString &code, const QString &languageCode);
    // The text of a redeemed code: the days added when 1 or more.
    static QString promoSuccess(int benefitDays, const AppLocalizations &strings);
    Q_INVOKABLE static QString promoSuccessText(int benefitDays, const QString &languageCode);
};
