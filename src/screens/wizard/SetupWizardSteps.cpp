// SPDX-License-Identifier: MIT
#include "SetupWizardSteps.h"

namespace SetupWizardSteps {

namespace {
// Builds the two tiles of a yes/no page, yes first and without hints. The values are booleans,
// which the controller's answers() reads back with toBool().
QList<SetupWizardChoice> yesNo(const QString &yesKey, const QString &noKey)
{
    return {{yesKey, QString(), true}, {noKey, QString(), false}};
}
} // namespace

const QList<SetupWizardStep> &all()
{
    static const QList<SetupWizardStep> steps{
        {QStringLiteral("region"),
         QStringLiteral("wizardRegionTitle"),
         QStringLiteral("wizardRegionBody"),
         QStringLiteral("globe"),
         {{QStringLiteral("wizardRegionRestrictive"), QStringLiteral("wizardRegionRestrictiveHint"), true},
          {QStringLiteral("wizardRegionStandard"), QStringLiteral("wizardRegionStandardHint"), false}}},
        {QStringLiteral("public_wifi"), QStringLiteral("wizardWifiTitle"), QStringLiteral("wizardWifiBody"),
         QStringLiteral("wifi"), yesNo(QStringLiteral("wizardWifiYes"), QStringLiteral("wizardWifiNo"))},
        {QStringLiteral("autostart"), QStringLiteral("wizardAutostartTitle"), QStringLiteral("wizardAutostartBody"),
         QStringLiteral("power"), yesNo(QStringLiteral("wizardAutostartYes"), QStringLiteral("wizardAutostartNo"))},
        {QStringLiteral("dns"),
         QStringLiteral("wizardDnsTitle"),
         QStringLiteral("wizardDnsBody"),
         QStringLiteral("dns"),
         {{QStringLiteral("wizardDnsCloudflare"), QString(), QStringLiteral("1.1.1.1:53")},
          {QStringLiteral("wizardDnsQuad9"), QString(), QStringLiteral("9.9.9.9:53")},
          {QStringLiteral("wizardDnsAdguard"), QString(), QStringLiteral("94.140.14.14:53")},
          {QStringLiteral("wizardDnsGoogle"), QString(), QStringLiteral("8.8.8.8:53")}}},
        {QStringLiteral("auto_connect"), QStringLiteral("wizardAutoConnectTitle"),
         QStringLiteral("wizardAutoConnectBody"), QStringLiteral("bolt"),
         yesNo(QStringLiteral("wizardAutoConnectYes"), QStringLiteral("wizardAutoConnectNo"))},
        {QStringLiteral("done"), QStringLiteral("wizardDoneTitle"), QStringLiteral("wizardDoneBody"), QString(), {}},
    };
    return steps;
}

} // namespace SetupWizardSteps
