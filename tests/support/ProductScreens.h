// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The screens a signed-in user reaches, as the screenshot tests and the
// layout audit open them: the main screen's sections, and the screens the
// sections push on its stack.
namespace ProductScreens {

struct Section {
    int index;
    QString name;  // picture name
    QString ready; // an item shown once the section has its data
    QString root;  // the section's own item
};

inline const QList<Section> &sections()
{
    static const QList<Section> list{
        {0, QStringLiteral("connect"), QStringLiteral("powerButton"), QStringLiteral("connectScreen")},
        {1, QStringLiteral("routes"), QStringLiteral("locationsView"), QStringLiteral("routesScreen")},
        {2, QStringLiteral("account"), QStringLiteral("accountNameLine"), QStringLiteral("accountScreen")},
        {3, QStringLiteral("settings"), QStringLiteral("settingsTitle"), QStringLiteral("appSettingsScreen")},
    };
    return list;
}

struct Screen {
    QString file;        // QML file name
    QString name;        // picture name
    QStringList ready;   // one of these is shown once the screen is ready
    bool wantsNavigator; // opened with the main screen as its navigator
    QVariantMap properties = {};
};

// The screens the routes, account and settings sections open.
inline const QList<Screen> &sectionScreens()
{
    static const QList<Screen> list{
        {QStringLiteral("SupportScreen"), QStringLiteral("support"), {QStringLiteral("supportType")}, false},
        {QStringLiteral("SupportTicketsScreen"),
         QStringLiteral("support-tickets"),
         {QStringLiteral("ticketRow0"), QStringLiteral("ticketsEmptyView")},
         false},
        {QStringLiteral("AuthMethodsScreen"),
         QStringLiteral("sign-in-methods"),
         {QStringLiteral("methodEmail")},
         false},
        {QStringLiteral("SpeedTestScreen"), QStringLiteral("speed-test"), {QStringLiteral("speedTestBack")}, true},
        {QStringLiteral("SecuritySettingsScreen"),
         QStringLiteral("security"),
         {QStringLiteral("securityLockCard")},
         false},
        {QStringLiteral("LogScreen"), QStringLiteral("logs"), {QStringLiteral("logText")}, true},
        {QStringLiteral("RoutingRulesScreen"), QStringLiteral("routing-rules"), {QStringLiteral("routingTabs")}, true},
        {QStringLiteral("LicensesScreen"), QStringLiteral("licences"), {QStringLiteral("licenceName")}, true},
    };
    return list;
}

// The account's lists: devices, sessions and usage, each with the item its
// first row shows and the one shown when there is nothing to list.
struct ListScreen {
    QString file;
    QString name;
    QString ready;
    QString empty;
};

inline const QList<ListScreen> &accountListScreens()
{
    static const QList<ListScreen> list{
        {QStringLiteral("DevicesScreen"), QStringLiteral("devices"), QStringLiteral("deviceRow0"),
         QStringLiteral("devicesEmptyView")},
        {QStringLiteral("SessionsScreen"), QStringLiteral("sessions"), QStringLiteral("sessionRow0"),
         QStringLiteral("sessionsEmptyView")},
        {QStringLiteral("StatsScreen"), QStringLiteral("usage"), QStringLiteral("statsNode0"),
         QStringLiteral("statsNodesNoData")},
    };
    return list;
}

// What the account section and the connect screen open besides: the plan,
// the referral screens and the QR screens (the approval one for a made-up
// sign-in).
inline const QList<Screen> &planAndQrScreens()
{
    static const QList<Screen> list{
        {QStringLiteral("SubscriptionScreen"),
         QStringLiteral("subscription"),
         {QStringLiteral("subscriptionStatusCard")},
         false},
        {QStringLiteral("ReferralScreen"), QStringLiteral("referral"), {QStringLiteral("referralQr")}, false},
        {QStringLiteral("ReferralStatsScreen"),
         QStringLiteral("referral-stats"),
         {QStringLiteral("referralStatsList")},
         false},
        {QStringLiteral("QrScannerScreen"), QStringLiteral("qr-scanner"), {QStringLiteral("qrChooseImage")}, true},
        {QStringLiteral("QrApproveConfirmScreen"),
         QStringLiteral("qr-approve"),
         {QStringLiteral("qrApproveConfirm")},
         true,
         {{QStringLiteral("nonce"), QStringLiteral("Qm9vdGggY2FyZA")}}},
    };
    return list;
}

} // namespace ProductScreens
