// SPDX-License-Identifier: MIT
#include "SetupWizardFinish.h"

#include "services/storage/PreferencesStore.h"
#include "services/tunnel/TunnelProvider.h"

QCoro::Task<void> SetupWizardFinish::apply(SetupWizardAnswers answers, TunnelProvider &tunnel, PreferencesStore &prefs)
{
    // A restrictive region gets the leak protections; elsewhere the system
    // kill switch goes off and IPv6 stays as the user set it.
    if (answers.restrictiveRegion) {
        tunnel.setSystemKillSwitch(*answers.restrictiveRegion);
        if (*answers.restrictiveRegion)
            tunnel.setDisableIPv6(true);
    }
    if (answers.publicWifi)
        co_await tunnel.setKillSwitch(*answers.publicWifi);
    if (answers.launchAtStartup)
        co_await tunnel.setAutostart(*answers.launchAtStartup);
    if (answers.dnsChoice)
        co_await tunnel.setDnsUpstream(*answers.dnsChoice);
    if (answers.connectOnLaunch)
        tunnel.setAutoConnect(*answers.connectOnLaunch);
    prefs.setBool(SeenKey, true);
}
