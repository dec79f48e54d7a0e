// SPDX-License-Identifier: MIT
#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// Obtains a Google ID token for "/v1/auth/oauth/google". Only platforms
// that run the tunnel as a mobile VPN offer Google sign-in, and desktop
// hosts never do: there signIn() fails with UnsupportedOperationException
// "Google sign-in is not available on <platform tag>". With an empty OAuth
// client identifier it fails with "HALVEX_GOOGLE_OAUTH_CLIENT_ID not
// configured".
class GoogleSignInHelper {
public:
    GoogleSignInHelper(const QString &platformTag, bool mobileVpnPlatform, const QString &oauthClientId);

    bool isSupportedPlatform() const { return m_supported; }

    // The ID token, or none when the user cancels.
    QCoro::Task<std::optional<QString>> signIn();

private:
    QString m_platformTag;
    bool m_supported;
    QString m_oauthClientId;
};
