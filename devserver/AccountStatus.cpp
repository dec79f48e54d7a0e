// SPDX-License-Identifier: MIT
#include "AccountStatus.h"

#include "AccountNumber.h"
#include "TimeText.h"

// Works out plan, trial and profile from an account's records and the time passed in, and changes
// nothing. Everything rests on subscriptionStatus: of the subscriptions it reports as active or
// trialing, the one ending last is the current one, and plan and isTrial follow from that. The
// returned pointer leads into the account's own list, so it must not outlive the account or a
// change to that list.
const Subscription *AccountStatus::currentSubscription(const Account &account, const QDateTime &now)
{
    const Subscription *best = nullptr;
    for (const Subscription &subscription : account.subscriptions) {
        const QString status = subscriptionStatus(subscription, now);
        if (status != QLatin1String("active") && status != QLatin1String("trialing"))
            continue;
        if (!best || subscription.endAt > best->endAt)
            best = &subscription;
    }
    return best;
}

QString AccountStatus::plan(const Account &account, const QDateTime &now)
{
    const Subscription *subscription = currentSubscription(account, now);
    return subscription ? subscription->planCode : QStringLiteral("free");
}

// A current subscription hides the account's own trial. During that trial the plan therefore reads
// "free".
bool AccountStatus::isTrial(const Account &account, const QDateTime &now)
{
    return !currentSubscription(account, now) && account.trialEndsAt.isValid() && account.trialEndsAt > now;
}

int AccountStatus::trialDaysLeft(const Account &account, const QDateTime &now)
{
    if (!isTrial(account, now))
        return 0;
    const qint64 seconds = now.secsTo(account.trialEndsAt);
    // Rounds up to whole days: 1 second left gives (1 + 86399) / 86400 = 1, and 86401 seconds give
    // 2.
    return static_cast<int>((seconds + 86399) / 86400);
}

QString AccountStatus::subscriptionStatus(const Subscription &subscription, const QDateTime &now)
{
    const bool running = subscription.status == QLatin1String("active")
                         || subscription.status == QLatin1String("trialing")
                         || subscription.status == QLatin1String("past_due");
    // The end moment itself already counts as ended. Without a valid end time a subscription does
    // not expire here, and statuses outside the three above are returned as stored, even after the
    // end.
    if (running && subscription.endAt.isValid() && subscription.endAt <= now)
        return QStringLiteral("expired");
    return subscription.status;
}

QJsonObject AccountStatus::profile(const Account &account, const QDateTime &now)
{
    // The trial's end is sent as null when no trial is running, even if the record still holds a
    // date.
    const bool trial = isTrial(account, now);
    return {{"account_id", account.id},
            {"account_number", AccountNumber::display(account.accountNumber)},
            {"has_passphrase", !account.passphraseHash.isEmpty()},
            {"has_password", !account.passwordHash.isEmpty()},
            {"oauth_provider", account.oauthProvider},
            {"email", account.email},
            {"plan", plan(account, now)},
            {"email_verified", account.emailVerified},
            {"device_count", static_cast<int>(account.devices.size())},
            {"is_trial", trial},
            {"trial_ends_at", trial ? TimeText::json(account.trialEndsAt) : QJsonValue(QJsonValue::Null)},
            {"trial_days_left", trialDaysLeft(account, now)},
            {"referral_code", account.referralCode},
            {"created_at", TimeText::json(account.createdAt)}};
}
