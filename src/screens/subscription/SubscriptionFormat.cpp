// SPDX-License-Identifier: MIT
#include "SubscriptionFormat.h"

#include "AppLocalizations.h"
#include "l10n/LanguageTag.h"

#include <QLocale>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace {

// Picks the string table for a language code, with English for an unsupported one. The caller owns
// the table; the wrappers below dereference the temporary, which lives until their full expression
// ends, and return a QString of their own.
std::unique_ptr<AppLocalizations> stringsFor(const QString &languageCode)
{
    const QString language = LanguageTag::isSupported(languageCode) ? LanguageTag::languageOf(languageCode)
                                                                    : QStringLiteral("en");
    return lookupAppLocalizations(language);
}

} // namespace

int SubscriptionFormat::daysLeft(const QDateTime &endAt, const QDateTime &now)
{
    if (!endAt.isValid() || !now.isValid())
        return 0;
    // Integer division drops the part day: 36 hours ahead is 129600 / 86400 = 1, and 12 hours past
    // is 0, not -1.
    const qint64 days = now.secsTo(endAt) / 86400;
    // Far-apart dates can give more days than an int holds, so the value is clamped before it is
    // narrowed.
    return static_cast<int>(std::clamp<qint64>(days, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int SubscriptionFormat::shownDays(qint64 days)
{
    // For example, -3 shows as 0 and 1200 as 999.
    return static_cast<int>(std::clamp<qint64>(days, 0, 999));
}

bool SubscriptionFormat::ending(const QString &status, bool cancelled)
{
    return cancelled || status == u"cancelled" || status == u"expired";
}

bool SubscriptionFormat::warn(const QString &status, bool cancelled, int daysLeft)
{
    // 7 days warn and 8 do not. There is no lower limit, so a negative count warns too unless the
    // subscription is ending.
    return !ending(status, cancelled) && daysLeft < 8;
}

SubscriptionFormat::Tone SubscriptionFormat::statusTone(const QString &status, bool cancelled, int daysLeft)
{
    // Must come before warn, which is false for a cancelled subscription and would let it fall
    // through to Primary.
    if (cancelled)
        return Tone::Error;
    return warn(status, cancelled, daysLeft) ? Tone::Warning : Tone::Primary;
}

QString SubscriptionFormat::statusChip(const QString &status, bool cancelled, const AppLocalizations &strings)
{
    // The flag outranks the status: an "active" subscription with cancelled set still gets the
    // cancelled chip.
    if (cancelled || status == u"cancelled")
        return strings.subscriptionStatusCancelled();
    if (status == u"active")
        return strings.subscriptionStatusActive();
    if (status == u"trialing")
        return strings.subscriptionStatusTrial();
    if (status == u"past_due")
        return strings.subscriptionStatusPastDue();
    if (status == u"expired")
        return strings.subscriptionStatusExpired();
    return status;
}

QString SubscriptionFormat::statusChipText(const QString &status, bool cancelled, const QString &languageCode)
{
    return statusChip(status, cancelled, *stringsFor(languageCode));
}

QString SubscriptionFormat::dateText(const QDateTime &time)
{
    // Converted to local time first, so a time near midnight UTC can show the day before or after
    // its UTC date.
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString SubscriptionFormat::shortDateText(const QDateTime &time, const QString &languageCode)
{
    if (!time.isValid())
        return {};
    // Digits stay 0 to 9 in every language, as everywhere in the client.
    QLocale locale(LanguageTag::isSupported(languageCode) ? LanguageTag::languageOf(languageCode)
                                                          : QStringLiteral("en"));
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    // The language supplies only the pattern, meaning the order and separators; the C locale fills
    // it in, which keeps the digits 0 to 9.
    return QLocale::c().toString(time.toLocalTime().date(), format);
}

QString SubscriptionFormat::paymentAmount(qint64 amountCents, const QString &currency)
{
    // Whole and fractional parts in integers: no rounding at any size.
    const bool negative = amountCents < 0;
    // Negated as unsigned because the smallest qint64 has no positive counterpart; the wraparound
    // gives its exact magnitude, 2^63.
    const quint64 magnitude = negative ? quint64(0) - quint64(amountCents) : quint64(amountCents);
    const QString whole = QString::number(magnitude / 100);
    // Padded to two digits, so 1905 gives "19" and "05" rather than "19.5".
    const QString cents = QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    // The sign is added apart from the whole part, which would lose it at zero: -5 "usd" reads
    // "-0.05 USD".
    return (negative ? QStringLiteral("-") : QString()) + whole + u'.' + cents + u' ' + currency.toUpper();
}

SubscriptionFormat::Tone SubscriptionFormat::paymentTone(const QString &status)
{
    if (status == u"succeeded")
        return Tone::Primary;
    if (status == u"refunded")
        return Tone::Warning;
    if (status == u"failed")
        return Tone::Error;
    return Tone::Muted;
}

// Tests the same statuses as paymentTone, so a new status needs a branch in both to keep icon and
// colour in step. An unknown one gets the hourglass and Muted.
QString SubscriptionFormat::paymentIcon(const QString &status)
{
    if (status == u"succeeded")
        return QStringLiteral("check");
    if (status == u"refunded")
        return QStringLiteral("replay");
    if (status == u"failed")
        return QStringLiteral("cancel");
    return QStringLiteral("hourglass");
}

SubscriptionFormat::BannerState SubscriptionFormat::bannerState(bool hasSubscription, const QString &status,
                                                                const QDateTime &endAt, const QDateTime &now)
{
    if (!hasSubscription)
        return BannerState::BannerHidden;
    // Checked before the day count, because an end one hour ago still counts as 0 days left and
    // would read as EndingSoon. At the exact end time it is not yet Expired.
    if (status == u"expired" || (endAt.isValid() && now > endAt))
        return BannerState::Expired;
    // One second short of 8 days counts as 7 and shows the banner; exactly 8 days hides it.
    return daysLeft(endAt, now) < 8 ? BannerState::EndingSoon : BannerState::BannerHidden;
}

SubscriptionFormat::TrialBannerState SubscriptionFormat::trialBannerState(bool signedIn, bool hasProfile, bool isTrial,
                                                                          bool accessLapsed, bool hasSubscription)
{
    if (!signedIn || !hasProfile)
        return TrialBannerState::TrialHidden;
    // A trial wins over lapsed access, so both flags together give Trial.
    if (isTrial)
        return TrialBannerState::Trial;
    if (accessLapsed && !hasSubscription)
        return TrialBannerState::AccessInactive;
    return TrialBannerState::TrialHidden;
}

QString SubscriptionFormat::shareLink(const QString &webOrigin, const QString &languageCode, const QString &code)
{
    // Encoding keeps characters such as "&" from ending the parameter: "A B&1" becomes
    // "A%20B%261". The encoded bytes are plain ASCII, so reading them as Latin-1 loses nothing.
    return webOrigin + QStringLiteral("/app/") + languageCode + QStringLiteral("/sign-up?ref=")
           + QString::fromLatin1(QUrl::toPercentEncoding(code));
}

QString SubscriptionFormat::promoError(const QString &code, const AppLocalizations &strings)
{
    if (code == u"promo_not_found")
        return strings.promoNotFound();
    if (code == u"promo_unavailable")
        return strings.promoUnavailable();
    if (code == u"promo_already_used")
        return strings.promoAlreadyUsed();
    if (code == u"promo_invalid")
        return strings.promoInvalid();
    return strings.promoErrorGeneric();
}

QString SubscriptionFormat::promoErrorText(const QString &code, const QString &languageCode)
{
    return promoError(code, *stringsFor(languageCode));
}

QString SubscriptionFormat::promoSuccess(int benefitDays, const AppLocalizations &strings)
{
    // A count of 0 or less still reports success, with the text that names no number.
    return benefitDays >= 1 ? strings.promoSuccessDays(benefitDays) : strings.promoSuccessGeneric();
}

QString SubscriptionFormat::promoSuccessText(int benefitDays, const QString &languageCode)
{
    return promoSuccess(benefitDays, *stringsFor(languageCode));
}
