// SPDX-License-Identifier: MIT
#include "DemoData.h"

#include "AccountFactory.h"
#include "PasswordHasher.h"
#include "Secrets.h"

#ifndef HALVEX_DEVSERVER_RELEASE_VERSION
// Fills a server state with a demo account and what surrounds it: sessions, tickets,
// announcements, releases and promo codes. seed() is the entry point and the other functions each
// build one part without touching the state. Account times are offsets from the single now passed
// in, so the data looks equally recent whenever it is seeded. Links between the parts are made by
// the account id, which seed() hands to the ticket and session builders. The fallback version
// applies when the build defines none, and a replacement must also be a string literal.
#define HALVEX_DEVSERVER_RELEASE_VERSION "0.0.0"
#endif

void DemoData::seed(ServerState &state, const PasswordHasher &hasher, const QDateTime &now)
{
    // The account is built first because its id ties the tickets and sessions to it.
    Account demo = demoAccount(hasher, now);
    state.tickets = demoTickets(demo.id, now);
    // Must stay above the numbers used in demoTickets(), 1001 and 1002, or a new ticket would
    // repeat one.
    state.nextTicketNumber = 1003;
    for (Session &session : demoSessions(demo.id, now))
        state.sessions.emplace(session.id, std::move(session));
    // Moves the account away, so each use of demo.id for other parts has to come before this line.
    state.accounts.emplace(demo.id, std::move(demo));
    state.announcements = announcements();
    state.updates = releases();
    state.promoCodes = promoCodes();
}

Account DemoData::demoAccount(const PasswordHasher &hasher, const QDateTime &now)
{
    Account account = AccountFactory::create(now.addDays(-120));
    account.id = QStringLiteral("acc_demo");
    account.email = QString::fromLatin1(DemoEmail);
    account.passwordHash = hasher.hash(QString::fromLatin1(DemoPassword));
    account.accountNumber = QString::fromLatin1(DemoAccountNumber);
    account.passphraseHash = hasher.hash(QString::fromLatin1(DemoPassphrase));
    account.emailVerified = true;
    account.language = QStringLiteral("en");
    // On a trial with a few days left and nothing paid yet, so the demo
    // shows the trial banner; test control gives it subscriptions.
    account.trialEndsAt = now.addDays(4);
    account.referralCode = QStringLiteral("DEMO7K3M");
    account.usageSeed = 1;
    account.config.issuedAt = now.addSecs(-3600).addMSecs(-now.time().msec());

    account.devices = {
        {QStringLiteral("dev_demo_work"), QStringLiteral("demo-device-work"), QStringLiteral("Work laptop"),
         QStringLiteral("windows"), QStringLiteral("machine_guid"), now.addDays(-90), now.addSecs(-2 * 3600)},
        {QStringLiteral("dev_demo_home"), QStringLiteral("demo-device-home"), QStringLiteral("Home desktop"),
         QStringLiteral("windows"), QStringLiteral("cookie"), now.addDays(-30), now.addDays(-3)},
        // Registered before it had a name.
        {QStringLiteral("dev_demo_spare"), QStringLiteral("demo-device-spare"), QString(), QStringLiteral("linux"),
         QStringLiteral("machine_id"), now.addDays(-75), now.addDays(-41)},
    };
    account.policy.overlay = {
        QJsonObject{{"type", "domain_suffix"}, {"value", "example.org"}, {"action", "bypass"}},
        QJsonObject{{"type", "domain_suffix"}, {"value", "ads.example.net"}, {"action", "block"}},
    };

    account.invited = {
        {QStringLiteral("friend.one@example.com"), true, now.addDays(-60), QStringLiteral("granted"), 7},
        {QStringLiteral("friend.two@example.com"), false, now.addDays(-4), QStringLiteral("pending"), 7},
        {QString(), false, now.addDays(-15), QStringLiteral("granted"), 7},
    };
    return account;
}

std::vector<Session> DemoData::demoSessions(const QString &accountId, const QDateTime &now)
{
    // Listed beside the sessions of whoever signs in; nobody holds their
    // refresh tokens.
    const auto session = [&](const char *id, const char *label, const char *ip, const char *agent, qint64 openedAgo,
                             qint64 usedAgo) {
        Session s;
        s.id = QString::fromLatin1(id);
        s.accountId = accountId;
        s.refreshHash = Secrets::sha256Hex(QByteArray(id) + "-not-a-token");
        s.deviceLabel = QString::fromLatin1(label);
        s.ipAddress = QString::fromLatin1(ip);
        s.userAgent = QString::fromLatin1(agent);
        s.createdAt = now.addSecs(-openedAgo);
        s.lastUsedAt = usedAgo < 0 ? QDateTime() : now.addSecs(-usedAgo);
        s.expiresAt = now.addDays(30);
        return s;
    };
    return {
        session("ses_demo_phone", "Pixel 8", "203.0.113.24", "halvex-android/0.1.14 (Linux; Android 14; Pixel 8)",
                12 * 86400, 25 * 60),
        session("ses_demo_iphone", "iPhone", "198.51.100.7", "halvex-ios/0.1.14 (iPhone; iOS 17.4; like Macintosh)",
                5 * 86400, 3 * 3600),
        session("ses_demo_mac", "MacBook Air", "", "halvex-macos/0.1.14 (Macintosh; Intel Mac OS X 14_4)", 2 * 86400,
                -1),
    };
}

std::vector<Ticket> DemoData::demoTickets(const QString &accountId, const QDateTime &now)
{
    Ticket slow;
    slow.id = QStringLiteral("tkt_demo_slow");
    slow.number = 1001;
    slow.accountId = accountId;
    slow.subject = QStringLiteral("[Connection] Slow speeds in the evening");
    slow.category = QStringLiteral("connection");
    slow.channel = QStringLiteral("app");
    slow.status = QStringLiteral("pending");
    slow.createdAt = now.addDays(-2);
    slow.updatedAt = now.addSecs(-5 * 3600);
    slow.messages = {
        {QStringLiteral("msg_demo_1"), QStringLiteral("user"),
         QStringLiteral("Speeds drop to about 5 Mbit/s every evening on the Frankfurt servers."), now.addDays(-2),
         true},
        {QStringLiteral("msg_demo_2"), QStringLiteral("system"), QStringLiteral("Request #1001 received."),
         now.addDays(-2), true},
        {QStringLiteral("msg_demo_3"), QStringLiteral("operator"),
         QStringLiteral("Thanks for the report. Could you try Amsterdam tonight and tell us whether it is better?"),
         now.addSecs(-5 * 3600), false},
    };

    Ticket invoice;
    invoice.id = QStringLiteral("tkt_demo_invoice");
    invoice.number = 1002;
    invoice.accountId = accountId;
    invoice.subject = QStringLiteral("[Billing] Invoice for last month");
    invoice.category = QStringLiteral("billing");
    invoice.channel = QStringLiteral("app");
    invoice.status = QStringLiteral("resolved");
    invoice.createdAt = now.addDays(-12);
    invoice.updatedAt = now.addDays(-11);
    invoice.messages = {
        {QStringLiteral("msg_demo_4"), QStringLiteral("user"), QStringLiteral("Please send me an invoice for March."),
         now.addDays(-12), true},
        {QStringLiteral("msg_demo_5"), QStringLiteral("operator"),
         QStringLiteral("Done, the invoice is in your mailbox."), now.addDays(-11), true},
    };
    return {slow, invoice};
}

std::vector<Announcement> DemoData::announcements()
{
    Announcement maintenance;
    maintenance.id = QStringLiteral("maintenance-frankfurt");
    maintenance.style = QStringLiteral("warning");
    maintenance.texts = {
        {QStringLiteral("en"),
         {QStringLiteral("Planned maintenance"),
          QStringLiteral("Frankfurt servers restart on Sunday between 02:00 and 03:00 UTC."),
          {}}},
        {QStringLiteral("ru"),
         {QStringLiteral("Плановые работы"),
          QStringLiteral("Серверы во Франкфурте перезапустятся в воскресенье с 02:00 до 03:00 UTC."),
          {}}},
        {QStringLiteral("zh"),
         {QStringLiteral("计划维护"), QStringLiteral("法兰克福服务器将于周日 UTC 02:00 至 03:00 重启。"), {}}},
        {QStringLiteral("fa"),
         {QStringLiteral("نگهداری برنامه‌ریزی‌شده"),
          QStringLiteral(
              "سرورهای فرانکفورت یکشنبه بین ساعت ۰۲:۰۰ تا ۰۳:۰۰ UTC راه‌اندازی مجدد می‌شوند."),
          {}}},
        {QStringLiteral("kk"),
         {QStringLiteral("Жоспарлы жұмыстар"),
          QStringLiteral("Франкфурт серверлері жексенбіде 02:00–03:00 UTC аралығында қайта іске қосылады."),
          {}}},
    };

    Announcement invite;
    invite.id = QStringLiteral("invite-friends");
    invite.style = QStringLiteral("success");
    invite.ctaUrl = QStringLiteral("/app/referral");
    invite.texts = {
        {QStringLiteral("en"),
         {QStringLiteral("Invite friends, get free days"),
          QStringLiteral("Every friend who subscribes adds 7 days to your plan."), QStringLiteral("Invite")}},
        {QStringLiteral("ru"),
         {QStringLiteral("Приглашайте друзей — получайте дни"),
          QStringLiteral("Каждый друг с подпиской добавляет 7 дней к вашему тарифу."), QStringLiteral("Пригласить")}},
        {QStringLiteral("zh"),
         {QStringLiteral("邀请好友，获得免费天数"), QStringLiteral("每位订阅的好友都会为您的套餐增加 7 天。"),
          QStringLiteral("邀请")}},
        {QStringLiteral("fa"),
         {QStringLiteral("دوستان را دعوت کنید، روز رایگان بگیرید"),
          QStringLiteral(
              "هر دوستی که مشترک شود ۷ روز به طرح شما اضافه می‌کند."),
          QStringLiteral("دعوت")}},
        {QStringLiteral("kk"),
         {QStringLiteral("Достарыңызды шақырып, тегін күн алыңыз"),
          QStringLiteral("Жазылған әр дос жоспарыңызға 7 күн қосады."), QStringLiteral("Шақыру")}},
    };

    Announcement locations;
    locations.id = QStringLiteral("new-locations");
    locations.style = QStringLiteral("info");
    locations.texts = {
        {QStringLiteral("en"),
         {QStringLiteral("New locations"), QStringLiteral("Tallinn and Astana are now available."), {}}},
        {QStringLiteral("ru"),
         {QStringLiteral("Новые локации"), QStringLiteral("Теперь доступны Таллин и Астана."), {}}},
        {QStringLiteral("zh"), {QStringLiteral("新增位置"), QStringLiteral("塔林和阿斯塔纳现已上线。"), {}}},
        {QStringLiteral("fa"),
         {QStringLiteral("مکان‌های جدید"), QStringLiteral("تالین و آستانه اکنون در دسترس هستند."), {}}},
        {QStringLiteral("kk"),
         {QStringLiteral("Жаңа локациялар"), QStringLiteral("Енді Таллин мен Астана қолжетімді."), {}}},
    };
    return {maintenance, invite, locations};
}

// Keyed by platform name. The three entries share one version, path and title, so a build that
// sets the version macro changes them together.
std::map<QString, UpdateRelease> DemoData::releases()
{
    // QStringLiteral needs a literal at compile time, which is why the version comes from a macro
    // and not from a variable.
    const QString version = QStringLiteral(HALVEX_DEVSERVER_RELEASE_VERSION);
    const QString name = QStringLiteral("Halvex ") + version;
    return {
        {QStringLiteral("windows"), {version, QStringLiteral("/en/download"), name}},
        {QStringLiteral("linux"), {version, QStringLiteral("/en/download"), name}},
        {QStringLiteral("macos"), {version, QStringLiteral("/en/download"), name}},
    };
}

// Offers a code for each main outcome of redeemPromo(). Codes must be written in upper case,
// because the input is upper-cased before an exact comparison and a lower-case entry would never
// match. WEEK7 adds 7 days, CHECKOUT20 answers 400, and SPRING2023 answers 410 despite its 14
// days, since the kind is tested before the days are used.
std::vector<PromoCode> DemoData::promoCodes()
{
    return {
        {QStringLiteral("HALVEX30"), QStringLiteral("days"), 30, QStringLiteral("pro")},
        {QStringLiteral("WEEK7"), QStringLiteral("days"), 7, QStringLiteral("pro")},
        {QStringLiteral("CHECKOUT20"), QStringLiteral("checkout_only"), 0, QStringLiteral("pro")},
        {QStringLiteral("SPRING2023"), QStringLiteral("expired"), 14, QStringLiteral("pro")},
    };
}
