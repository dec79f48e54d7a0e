// SPDX-License-Identifier: MIT
#include "LoginErrorText.h"

#include "AppLocalizations.h"
#include "l10n/LanguageTable.h"

namespace {

// The codes both passphrase screens word alike; an empty text for the rest.
QString passphraseCommon(const QString &code, const AppLocalizations &strings)
{
    if (code == u"server_url_missing")
        return strings.passphraseErrServerMissing();
    if (code == u"network_error")
        return strings.passphraseErrNetwork();
    if (code == u"server_error")
        return strings.passphraseErrServer();
    // Empty means "no shared wording"; both callers test for it and fall back to their own text.
    return {};
}

} // namespace

QString LoginErrorText::loginScreen(const QString &code, const AppLocalizations &strings)
{
    if (code == u"invalid_credentials")
        return strings.errInvalidCredentials();
    if (code == u"device_limit_reached")
        return strings.errDeviceLimit();
    if (code == u"refresh_rejected")
        return strings.errSessionExpired();
    if (code == u"email_taken")
        return strings.emailAlreadyRegistered();
    if (code == u"weak_password")
        return strings.passwordTooWeak();
    // This screen words a missing server address as an unreachable server, so it cannot share
    // passphraseCommon(), which has a separate text for that code.
    if (code == u"server_url_missing")
        return strings.errServerUnreachable();
    if (code == u"network_error")
        return strings.errNetworkError();
    if (code == u"server_error")
        return strings.errServerError();
    if (code == u"unexpected_error")
        return strings.errUnexpectedError();
    // Any code not matched above, an empty one included, ends here, and the text is built with the
    // code itself.
    return strings.errLoginFailedGeneric(code);
}

QString LoginErrorText::passphraseLogin(const QString &code, const AppLocalizations &strings)
{
    // Only the login variant knows this code. On the signup screen it matches nothing and ends in
    // passphraseSignupFailed(code).
    if (code == u"invalid_credentials")
        return strings.passphraseErrInvalid();
    const QString common = passphraseCommon(code, strings);
    // An empty string in the table would count as no match too, so the shared texts must not be
    // blank.
    return common.isEmpty() ? strings.passphraseLoginFailed(code) : common;
}

QString LoginErrorText::passphraseSignup(const QString &code, const AppLocalizations &strings)
{
    if (code == u"device_limit_reached")
        return strings.passphraseErrDeviceLimit();
    const QString common = passphraseCommon(code, strings);
    return common.isEmpty() ? strings.passphraseSignupFailed(code) : common;
}

QString LoginErrorText::forLoginScreen(const QString &code, const QString &languageCode) const
{
    // The result is dereferenced without a test, so the lookup has to yield a table for whatever
    // tag QML passes.
    return loginScreen(code, *tableForLanguageTag(languageCode));
}

QString LoginErrorText::forPassphraseLogin(const QString &code, const QString &languageCode) const
{
    return passphraseLogin(code, *tableForLanguageTag(languageCode));
}

QString LoginErrorText::forPassphraseSignup(const QString &code, const QString &languageCode) const
{
    return passphraseSignup(code, *tableForLanguageTag(languageCode));
}
