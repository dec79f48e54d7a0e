// SPDX-License-Identifier: MIT
#include "Records.h"

#include "TimeText.h"

namespace {

// Converts the server's records to JSON state and back. Each record pairs a toState with a
// fromState that must agree on key names, and records holding other records, such as accounts and
// tickets, call the pairs of their parts through the array helpers. Reading is lenient: a missing
// key or a value of the wrong type becomes a default instead of an error, so state written before
// a field existed still loads. A field added to just one half of a pair is lost on the next save
// and load.
template<typename T>
QJsonArray toStateArray(const std::vector<T> &items)
{
    QJsonArray out;
    for (const T &item : items)
        out.append(item.toState());
    return out;
}

// A value that is not an array gives an empty vector. Elements that are not objects are dropped
// and the rest keep their order, so an object, the number 5 and another object yield two records.
template<typename T>
std::vector<T> fromStateArray(const QJsonValue &value)
{
    std::vector<T> out;
    const QJsonArray itemArray = value.toArray();
    for (const QJsonValue &item : itemArray) {
        if (item.isObject())
            out.push_back(T::fromState(item.toObject()));
    }
    return out;
}

// Unlike fromStateArray, this keeps a place for elements of the wrong type: "a" followed by the
// number 3 gives "a" and an empty string.
QStringList stringList(const QJsonValue &value)
{
    QStringList out;
    const QJsonArray itemArray = value.toArray();
    for (const QJsonValue &item : itemArray)
        out << item.toString();
    return out;
}

// A missing key and a value that is not a string both read as an empty string; callers cannot tell
// the two apart.
QString str(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

// Passes the raw value on, even when the key is missing, so TimeText::parse alone decides what an
// absent time becomes. It reads what TimeText::json wrote.
QDateTime time(const QJsonObject &o, const char *key)
{
    return TimeText::parse(o.value(QLatin1String(key)));
}

} // namespace

QJsonObject Device::toState() const
{
    return {{"id", id},
            {"client_device_id", clientDeviceId},
            {"name", name},
            {"platform", platform},
            {"hw_id_kind", hwIdKind},
            {"created_at", TimeText::json(createdAt)},
            {"last_seen", TimeText::json(lastSeen)}};
}

// The braces fill the members by position, so this list must follow their declared order. The
// first five are all strings, and swapping two of them would still compile while mixing up the
// data.
Device Device::fromState(const QJsonObject &o)
{
    return {str(o, "id"),         str(o, "client_device_id"), str(o, "name"),      str(o, "platform"),
            str(o, "hw_id_kind"), time(o, "created_at"),      time(o, "last_seen")};
}

// Has the same keys as PolicyRoutes::policyJson but serves the saved state, so the two can change
// independently.
QJsonObject PolicyPref::toState() const
{
    return {{"override_profile", overrideProfile}, {"disabled", disabled}, {"overlay", overlay}};
}

// An absent policy reads as no override, not disabled and an empty overlay.
PolicyPref PolicyPref::fromState(const QJsonObject &o)
{
    return {str(o, "override_profile"), o.value(QLatin1String("disabled")).toBool(),
            o.value(QLatin1String("overlay")).toArray()};
}

QJsonObject ConfigState::toState() const
{
    QJsonObject o{{"revision", revision},
                  {"issued_at", TimeText::json(issuedAt)},
                  {"tunnel_user_id", tunnelUserId},
                  {"psk", psk}};
    // Written only when set, so that the absence of the key can stand for "no override" on
    // loading.
    if (nodesOverride)
        o.insert(QLatin1String("nodes_override"), *nodesOverride);
    return o;
}

ConfigState ConfigState::fromState(const QJsonObject &o)
{
    ConfigState c;
    // State without a revision starts at 1. toInteger reads 64-bit whole numbers and falls back to
    // the same default for a fraction such as 2.5.
    c.revision = o.value(QLatin1String("revision")).toInteger(1);
    c.issuedAt = time(o, "issued_at");
    c.tunnelUserId = str(o, "tunnel_user_id");
    c.psk = str(o, "psk");
    // An empty array still counts as an override and is kept as one; a missing key or another type
    // leaves the optional unset. Testing the array's size here instead would lose that difference.
    if (o.value(QLatin1String("nodes_override")).isArray())
        c.nodesOverride = o.value(QLatin1String("nodes_override")).toArray();
    return c;
}

QJsonObject Subscription::toState() const
{
    return {{"id", id},
            {"provider", provider},
            {"plan_code", planCode},
            {"status", status},
            {"start_at", TimeText::json(startAt)},
            {"end_at", TimeText::json(endAt)},
            {"auto_renew", autoRenew},
            {"cycle_months", cycleMonths},
            {"cancelled_at", TimeText::json(cancelledAt)}};
}

// Positional like Device, with defaults that differ by field: a missing auto_renew means false,
// while a missing cycle_months means 1, so the length of a cycle does not become zero.
Subscription Subscription::fromState(const QJsonObject &o)
{
    return {str(o, "id"),
            str(o, "provider"),
            str(o, "plan_code"),
            str(o, "status"),
            time(o, "start_at"),
            time(o, "end_at"),
            o.value(QLatin1String("auto_renew")).toBool(),
            o.value(QLatin1String("cycle_months")).toInt(1),
            time(o, "cancelled_at")};
}

QJsonObject Payment::toState() const
{
    return {{"id", id},
            {"subscription_id", subscriptionId},
            {"provider", provider},
            {"amount_cents", amountCents},
            {"currency", currency},
            {"status", status},
            {"created_at", TimeText::json(createdAt)}};
}

// The amount is read as a 64-bit whole number of cents, so 1299 comes back as exactly 1299; a
// missing amount gives 0.
Payment Payment::fromState(const QJsonObject &o)
{
    return {str(o, "id"),         str(o, "subscription_id"),
            str(o, "provider"),   o.value(QLatin1String("amount_cents")).toInteger(),
            str(o, "currency"),   str(o, "status"),
            time(o, "created_at")};
}

QJsonObject ReferredUser::toState() const
{
    return {{"email", email},
            {"email_verified", emailVerified},
            {"created_at", TimeText::json(createdAt)},
            {"reward_status", rewardStatus},
            {"reward_amount", rewardAmount}};
}

// toInt accepts whole numbers only, so a reward_amount of 2.5 would read as 0 and not as 2.
ReferredUser ReferredUser::fromState(const QJsonObject &o)
{
    return {str(o, "email"), o.value(QLatin1String("email_verified")).toBool(), time(o, "created_at"),
            str(o, "reward_status"), o.value(QLatin1String("reward_amount")).toInt()};
}

// Counts the credentials that are present, not the identifiers: an e-mail address or an account
// number by itself adds nothing. A password plus an OAuth provider gives 2, a passphrase alone
// gives 1. The detach handlers refuse at 1 or less, so a new kind of sign-in has to be added here
// or accounts relying on it would be judged wrongly.
int Account::signInMethodCount() const
{
    return (passwordHash.isEmpty() ? 0 : 1) + (passphraseHash.isEmpty() ? 0 : 1) + (oauthProvider.isEmpty() ? 0 : 1);
}

// Holds the password and passphrase hashes and the configuration's psk, so this form is for the
// saved state and not for replies to clients. Lists of records go through toStateArray, plain
// string lists are converted directly, and policy and config nest as objects under their own keys.
QJsonObject Account::toState() const
{
    return {{"id", id},
            {"email", email},
            {"password_hash", passwordHash},
            {"account_number", accountNumber},
            {"passphrase_hash", passphraseHash},
            {"oauth_provider", oauthProvider},
            {"email_verified", emailVerified},
            {"language", language},
            {"created_at", TimeText::json(createdAt)},
            {"trial_ends_at", TimeText::json(trialEndsAt)},
            {"referral_code", referralCode},
            {"usage_seed", usageSeed},
            {"usage_script", usageScript},
            {"devices", toStateArray(devices)},
            {"policy", policy.toState()},
            {"config", config.toState()},
            {"dismissed_announcements", QJsonArray::fromStringList(dismissedAnnouncements)},
            {"redeemed_promos", QJsonArray::fromStringList(redeemedPromos)},
            {"subscriptions", toStateArray(subscriptions)},
            {"payments", toStateArray(payments)},
            {"invited", toStateArray(invited)}};
}

// Fills the members by name, so their declared order does not matter here, unlike in the records
// built with braces.
Account Account::fromState(const QJsonObject &o)
{
    Account a;
    a.id = str(o, "id");
    a.email = str(o, "email");
    a.passwordHash = str(o, "password_hash");
    a.accountNumber = str(o, "account_number");
    a.passphraseHash = str(o, "passphrase_hash");
    a.oauthProvider = str(o, "oauth_provider");
    a.emailVerified = o.value(QLatin1String("email_verified")).toBool();
    a.language = str(o, "language");
    a.createdAt = time(o, "created_at");
    a.trialEndsAt = time(o, "trial_ends_at");
    a.referralCode = str(o, "referral_code");
    a.usageSeed = o.value(QLatin1String("usage_seed")).toInt();
    a.usageScript = o.value(QLatin1String("usage_script")).toObject();
    a.devices = fromStateArray<Device>(o.value(QLatin1String("devices")));
    a.policy = PolicyPref::fromState(o.value(QLatin1String("policy")).toObject());
    // A missing config turns into an empty object first and then gets ConfigState's own defaults,
    // such as revision 1. The policy above is handled the same way.
    a.config = ConfigState::fromState(o.value(QLatin1String("config")).toObject());
    a.dismissedAnnouncements = stringList(o.value(QLatin1String("dismissed_announcements")));
    a.redeemedPromos = stringList(o.value(QLatin1String("redeemed_promos")));
    a.subscriptions = fromStateArray<Subscription>(o.value(QLatin1String("subscriptions")));
    a.payments = fromStateArray<Payment>(o.value(QLatin1String("payments")));
    a.invited = fromStateArray<ReferredUser>(o.value(QLatin1String("invited")));
    return a;
}

// Stores a hash of the refresh token under refresh_hash, so a presented token has to be hashed
// before it can be compared.
QJsonObject Session::toState() const
{
    return {{"id", id},
            {"account_id", accountId},
            {"refresh_hash", refreshHash},
            {"device_label", deviceLabel},
            {"ip_address", ipAddress},
            {"user_agent", userAgent},
            {"created_at", TimeText::json(createdAt)},
            {"last_used_at", TimeText::json(lastUsedAt)},
            {"expires_at", TimeText::json(expiresAt)}};
}

// Six strings followed by three times, matched by position. Exchanging last_used_at and expires_at
// would compile and quietly change how long a session lives.
Session Session::fromState(const QJsonObject &o)
{
    return {str(o, "id"),           str(o, "account_id"),    str(o, "refresh_hash"),
            str(o, "device_label"), str(o, "ip_address"),    str(o, "user_agent"),
            time(o, "created_at"),  time(o, "last_used_at"), time(o, "expires_at")};
}

QJsonObject TicketMessage::toState() const
{
    return {{"id", id},
            {"author_type", authorType},
            {"body", body},
            {"created_at", TimeText::json(createdAt)},
            {"read_by_user", readByUser}};
}

// A message without read_by_user counts as read, so older messages do not suddenly show up as
// unread. The other flags here that give no default fall back to false.
TicketMessage TicketMessage::fromState(const QJsonObject &o)
{
    return {str(o, "id"), str(o, "author_type"), str(o, "body"), time(o, "created_at"),
            o.value(QLatin1String("read_by_user")).toBool(true)};
}

// The messages are nested inside their ticket in list order and have no ticket id of their own;
// the nesting is what ties them together.
QJsonObject Ticket::toState() const
{
    return {{"id", id},
            {"number", number},
            {"account_id", accountId},
            {"subject", subject},
            {"category", category},
            {"channel", channel},
            {"status", status},
            {"anonymous", anonymous},
            {"context", context},
            {"logs", logs},
            {"created_at", TimeText::json(createdAt)},
            {"updated_at", TimeText::json(updatedAt)},
            {"messages", toStateArray(messages)}};
}

// A missing number reads as 0 and a missing message list as empty; neither stops the ticket from
// loading.
Ticket Ticket::fromState(const QJsonObject &o)
{
    Ticket t;
    t.id = str(o, "id");
    t.number = o.value(QLatin1String("number")).toInt();
    t.accountId = str(o, "account_id");
    t.subject = str(o, "subject");
    t.category = str(o, "category");
    t.channel = str(o, "channel");
    t.status = str(o, "status");
    t.anonymous = o.value(QLatin1String("anonymous")).toBool();
    t.context = o.value(QLatin1String("context")).toObject();
    t.logs = str(o, "logs");
    t.createdAt = time(o, "created_at");
    t.updatedAt = time(o, "updated_at");
    t.messages = fromStateArray<TicketMessage>(o.value(QLatin1String("messages")));
    return t;
}

QJsonObject ClientErrorReport::toState() const
{
    return {{"id", id},
            {"account_id", accountId},
            {"received_at", TimeText::json(receivedAt)},
            {"user_agent", userAgent},
            {"report", report}};
}

// A report that is not an object becomes an empty one, while the id, account and time around it
// are kept.
ClientErrorReport ClientErrorReport::fromState(const QJsonObject &o)
{
    return {str(o, "id"), str(o, "account_id"), time(o, "received_at"), str(o, "user_agent"),
            o.value(QLatin1String("report")).toObject()};
}

// The local object has the same name as the member map, hence the this-> in the loop. Each map key
// becomes a JSON key holding title, body and button label.
QJsonObject Announcement::toState() const
{
    QJsonObject texts;
    for (auto it = this->texts.cbegin(); it != this->texts.cend(); ++it) {
        texts.insert(it.key(), QJsonObject{{"title", it->title}, {"body", it->body}, {"cta_label", it->ctaLabel}});
    }
    return {{"id", id}, {"style", style}, {"cta_url", ctaUrl}, {"dismissible", dismissible}, {"texts", texts}};
}

Announcement Announcement::fromState(const QJsonObject &o)
{
    Announcement a;
    a.id = str(o, "id");
    a.style = str(o, "style");
    a.ctaUrl = str(o, "cta_url");
    // An announcement can be dismissed unless its state says otherwise.
    a.dismissible = o.value(QLatin1String("dismissible")).toBool(true);
    const QJsonObject texts = o.value(QLatin1String("texts")).toObject();
    // A text entry that is not an object still adds its key, with three empty strings, whereas
    // fromStateArray would drop such an entry.
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        const QJsonObject t = it.value().toObject();
        a.texts.insert(it.key(), {str(t, "title"), str(t, "body"), str(t, "cta_label")});
    }
    return a;
}

QJsonObject UpdateRelease::toState() const
{
    return {{"version", version}, {"url", url}, {"display_name", displayName}};
}

// Three strings in declared order; a missing display_name simply stays empty.
UpdateRelease UpdateRelease::fromState(const QJsonObject &o)
{
    return {str(o, "version"), str(o, "url"), str(o, "display_name")};
}

QJsonObject PromoCode::toState() const
{
    return {{"code", code}, {"kind", kind}, {"benefit_days", benefitDays}, {"plan", plan}};
}

// A missing benefit_days reads as 0, so a code that grants days has to state them.
PromoCode PromoCode::fromState(const QJsonObject &o)
{
    return {str(o, "code"), str(o, "kind"), o.value(QLatin1String("benefit_days")).toInt(), str(o, "plan")};
}
