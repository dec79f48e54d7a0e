// SPDX-License-Identifier: MIT
#include "LoginErrorText.h"

#include "AppLocalizations.h"
#include "l10n/LanguageTag.h"

namespace {

// Maps login error codes to user texts by comparing them one after another, with a separate
// mapping for each screen because the same code can need different wording. An unknown code is not
// swallowed: each mapping ends in a general message that includes it. These constants hold the
// wording that both passphrase mappings share.
const QString ServerUrlMissingRu = QStringLiteral("Сервер не настроен");
const QString NetworkErrorRu = QStringLiteral("Нет связи с сервером");
const QString ServerErrorRu = QStringLiteral("Ошибка сервера, попробуйте позже");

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
    // A missing server address is shown here as an unreachable server, whereas the passphrase
    // screens say that the server is not configured.
    if (code == u"server_url_missing")
        return strings.errServerUnreachable();
    if (code == u"network_error")
        return strings.errNetworkError();
    if (code == u"server_error")
        return strings.errServerError();
    if (code == u"unexpected_error")
        return strings.errUnexpectedError();
    return strings.errLoginFailedGeneric(code);
}

QString LoginErrorText::passphraseLogin(const QString &code)
{
    if (code == u"invalid_credentials")
        return QStringLiteral("Неверный номер или фраза");
    if (code == u"server_url_missing")
        return ServerUrlMissingRu;
    if (code == u"network_error")
        return NetworkErrorRu;
    if (code == u"server_error")
        return ServerErrorRu;
    // Codes handled only elsewhere end up here too: device_limit_reached gives "Не удалось войти
    // (device_limit_reached)".
    return QStringLiteral("Не удалось войти (") + code + u')';
}

QString LoginErrorText::passphraseSignup(const QString &code)
{
    if (code == u"server_url_missing")
        return ServerUrlMissingRu;
    if (code == u"network_error")
        return NetworkErrorRu;
    if (code == u"server_error")
        return ServerErrorRu;
    // Signup words this limit as advice to sign in to the existing account, unlike the e-mail
    // screen, which uses the string table's text.
    if (code == u"device_limit_reached")
        return QStringLiteral("С этого устройства уже есть аккаунт — войдите в него.");
    return QStringLiteral("Не удалось создать аккаунт (") + code + u')';
}

QString LoginErrorText::forLoginScreen(const QString &code, const QString &languageCode) const
{
    // An unsupported tag falls back to English, so the lookup below receives either a supported
    // language or "en".
    const QString language = LanguageTag::isSupported(languageCode) ? LanguageTag::languageOf(languageCode)
                                                                    : QStringLiteral("en");
    // The looked-up strings are used within this one expression, and the result is returned by
    // value.
    return loginScreen(code, *lookupAppLocalizations(language));
}
