// SPDX-License-Identifier: MIT
#pragma once

#include "SessionListModel.h"
#include "widgets/LoadingController.h"

// The sessions screen's data: the account's sessions, updated in place by
// each load. Every failure reads as an empty list.
//
// revoke() ends with revokeFinished(ok), then reloads; after a success it
// also pulls the profile, so that ending this client's own session is
// noticed at once: the renewal is refused and the holder signs out.
class SessionsController : public LoadingController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SessionListModel *sessions READ sessions CONSTANT)

public:
    explicit SessionsController(QObject *parent = nullptr);

    SessionListModel *sessions() const { return m_sessions; }

    Q_INVOKABLE void revoke(const QString &id);
    // The sign-in nonce of a scanned QR sign-in link; "" for any other text.
    Q_INVOKABLE static QString loginNonce(const QString &text);
    Q_INVOKABLE static QString platformIcon(const QString &userAgent);

signals:
    void revokeFinished(bool ok);

protected:
    QCoro::Task<Apply> fetch(AccountProvider &account) override;

private:
    QCoro::Task<void> runRevoke(QString id);

    SessionListModel *m_sessions;
};
