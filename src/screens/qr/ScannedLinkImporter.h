// SPDX-License-Identifier: MIT
#pragma once

#include "services/tunnel/QrScanImport.h"
#include "services/tunnel/TunnelConfig.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <utility>

class AccountProvider;
class LinkInbox;
class TunnelProvider;

// Takes a scanned text to its end on a screen: a sign-in approval link asks
// the screen to show the approval confirmation (`approvalRequested`, then
// `answerApproval`), a configuration link is added to the saved servers, and
// `imported` tells the screen which message to show.
//
// Links opened outside the client (`importFromInbox`) ask first: a
// configuration link through `linkQuestion` and `answerLinkQuestion`, a
// sign-in approval with `fromOutside` set. A burst of links makes one
// question: the newest is asked about, and links that arrive while it is
// open are dropped with it.
//
// An approval or question still awaited when the importer goes away counts
// as refused; outcomes of an import the importer does not live to see are
// dropped.
class ScannedLinkImporter : public QObject, private SignInLinkHandler {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TunnelProvider *tunnel READ tunnel WRITE setTunnel NOTIFY providersChanged)
    Q_PROPERTY(AccountProvider *account READ account WRITE setAccount NOTIFY providersChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(LinkInbox *inbox READ inbox WRITE setInbox NOTIFY providersChanged)

public:
    enum class Outcome {
        ConfigAdded,
        // Added from a link opened outside the client, after the user said yes.
        ConfigAddedFromLink,
        // The user said no to a link opened outside the client.
        LinkRefused,
        Invalid,
        NeedSignIn,
        SignInApproved,
        SignInNotApproved,
        // Added for this run, but the preferences could not be written:
        // `reason` says why.
        NotSaved,
    };
    Q_ENUM(Outcome)

    explicit ScannedLinkImporter(QObject *parent = nullptr);
    ~ScannedLinkImporter() override;

    TunnelProvider *tunnel() const { return m_tunnel; }
    void setTunnel(TunnelProvider *tunnel);
    AccountProvider *account() const { return m_account; }
    void setAccount(AccountProvider *account);
    bool busy() const { return m_busy; }
    LinkInbox *inbox() const { return m_inbox; }
    void setInbox(LinkInbox *inbox);

    // A scanned text. Ignored while another import is under way.
    Q_INVOKABLE void importText(const QString &text);
    // The newest link waiting in the inbox, asked about first; the older
    // ones of its burst are dropped. Ignored while another import is under
    // way or when none waits.
    Q_INVOKABLE void importFromInbox();
    // The approval confirmation's answer to `approvalRequested`.
    Q_INVOKABLE void answerApproval(bool approved);
    // The answer to `linkQuestion`: true adds the server.
    Q_INVOKABLE void answerLinkQuestion(bool accepted);

signals:
    void providersChanged();
    void busyChanged();
    // fromOutside: the request came from a link opened outside the client.
    void approvalRequested(const QString &nonce, bool fromOutside);
    // A link from outside would add this server: host, port and SNI as the
    // link gives them.
    void linkQuestion(const QString &host, int port, const QString &sni);
    // reason: the parse failure's text for `Invalid`, the write failure's
    // for `NotSaved`, otherwise empty.
    void imported(ScannedLinkImporter::Outcome outcome, const QString &reason);

private:
    std::optional<QString> signInNonce(const QString &text) const override;
    bool hasSession() const override;
    QCoro::Task<bool> confirmApproval(QString nonce) override;
    QFuture<bool> awaitApproval(const QString &nonce);
    QFuture<bool> awaitLinkAnswer(const TunnelConfig &config);
    QCoro::Task<std::pair<Outcome, QString>> importOutsideLink(QString text);
    void setBusy(bool busy);

    QPointer<TunnelProvider> m_tunnel;
    QPointer<AccountProvider> m_account;
    QPointer<LinkInbox> m_inbox;
    std::optional<QPromise<bool>> m_approval;
    std::optional<QPromise<bool>> m_linkAnswer;
    bool m_busy = false;
    // The import under way came from the inbox.
    bool m_fromOutside = false;
};
