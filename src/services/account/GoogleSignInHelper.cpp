// SPDX-License-Identifier: MIT
#include "GoogleSignInHelper.h"

#include "UnsupportedOperationException.h"

GoogleSignInHelper::GoogleSignInHelper(const QString &platformTag, bool mobileVpnPlatform, const QString &oauthClientId)
    : m_platformTag(platformTag), m_supported(mobileVpnPlatform), m_oauthClientId(oauthClientId)
{
}

QCoro::Task<std::optional<QString>> GoogleSignInHelper::signIn()
{
    if (!m_supported)
        throw UnsupportedOperationException(QStringLiteral("Google sign-in is not available on ") + m_platformTag);
    if (m_oauthClientId.isEmpty())
        throw UnsupportedOperationException(QStringLiteral("HALVEX_GOOGLE_OAUTH_CLIENT_ID not configured"));
    // No platform this client builds for provides a Google account picker.
    throw UnsupportedOperationException(QStringLiteral("Google sign-in is not available on ") + m_platformTag);
    // Never reached, but a co_return makes this function a coroutine, so the exceptions above
    // surface when the task is awaited.
    co_return std::nullopt;
}
