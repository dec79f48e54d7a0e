// SPDX-License-Identifier: MIT
#pragma once

#include "services/tunnel/QrScanImport.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AccountProvider;
class TunnelProvider;

// Takes a scanned text to its end on a screen: a sign-in approval link asks
// the screen to show the approval confirmation (`approvalRequested`, then
// `answerApproval`), a configuration link is added to the saved servers, and
// `imported` tells the screen which message to show.
//
// An approval still awaited when the importer goes away counts as refused;
// outcomes of an import the importer does not live to see are dropped.
class ScannedLinkImporter : public QObject, private SignInLinkHandler
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TunnelProvider *tunnel READ tunnel WRITE setTunnel NOTIFY providersChanged)
    Q_PROPERTY(AccountProvider *account READ account WRITE setAccount NOTIFY providersChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    enum class Outcome {
        ConfigAdded,
        Invalid,
        NeedSignIn,
        SignInApproved,
        SignInNotApproved,
    };
    Q_ENUM(Outcome)

    explicit ScannedLinkImporter(QObject *parent = nullptr);
    ~ScannedLinkImporter() override;

    TunnelProvider *tunnel() const { return m_tunnel; }
    void setTunnel(TunnelProvider *tunnel);
    AccountProvider *account() const { return m_account; }
    void setAccount(AccountProvider *account);
    bool busy() const { return m_busy; }

    // Ignored while another import is under way.
    Q_INVOKABLE void importText(const QString &text);
    // The approval confirmation's answer to `approvalRequested`.
    Q_INVOKABLE void answerApproval(bool approved);

signals:
    void providersChanged();
    void busyChanged();
    void approvalRequested(const QString &nonce);
    // reason: the parse failure's text for `Invalid`, otherwise empty.
    void imported(ScannedLinkImporter::Outcome outcome, const QString &reason);

private:
    std::optional<QString> signInNonce(const QString &text) const override;
    bool hasSession() const override;
    QCoro::Task<bool> confirmApproval(QString nonce) override;
    QFuture<bool> awaitApproval(const QString &nonce);
    void setBusy(bool busy);

    QPointer<TunnelProvider> m_tunnel;
    QPointer<AccountProvider> m_account;
    std::optional<QPromise<bool>> m_approval;
    bool m_busy = false;
};
