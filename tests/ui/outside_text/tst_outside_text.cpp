// SPDX-License-Identifier: MIT
// What a hostile server, core or link can put in the window. Every text
// from outside goes through the real QML as markup that would draw huge
// text and fetch an image from a port the test watches; the window must
// show it literally and fetch nothing. Links opened outside the client
// must ask first and say where they came from, one question per burst.
#include "services/account/QrLoginLink.h"
#include "services/announcements/AnnouncementProvider.h"
#include "services/tunnel/TunnelProvider.h"

#include "support/AccountUiDriver.h"
#include "support/FakeCore.h"
#include "support/ItemTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QTcpServer>
#include <QTextDocument>
#include <QtTest>

namespace {

// Text items draw their text as rich text when asked to, or when left to
// guess and the text looks like markup.
bool drawnAsMarkup(const QQuickItem *item)
{
    const int format = item->property("textFormat").toInt();
    const QString text = item->property("text").toString();
    constexpr int Plain = 0, Auto = 2;
    if (format == Plain)
        return false;
    return format != Auto || Qt::mightBeRichText(text);
}

bool isTextItem(const QQuickItem *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput");
}

bool isShown(const QQuickItem *item)
{
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        if (!at->isVisible() || at->opacity() <= 0)
            return false;
    }
    return true;
}

void collectTexts(QQuickItem *root, const QString &marker, QList<QQuickItem *> &found)
{
    if (!root)
        return;
    if (isTextItem(root) && root->property("text").toString().contains(marker) && isShown(root))
        found << root;
    for (QQuickItem *child : root->childItems())
        collectTexts(child, marker, found);
}

} // namespace

class TestOutsideText : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void shownLiterallyAndFetchesNothing_data();
    void shownLiterallyAndFetchesNothing();

    void configLinkFromOutsideAsksFirst();
    void refusedLinkAddsNothing();
    void burstOfConfigLinksAsksOnce();
    void signInLinkFromOutsideSaysSoAndBurstAsksOnce();

private:
    void signIn();
    QString markup() const;
    QList<QQuickItem *> textsShowing(const QString &marker) const;
    QString accessToken() const;
    QJsonObject post(const QString &path, const QJsonObject &body, const QString &token = {});
    bool hasConfig(const QString &server) const;
    QObject *openPopup(const QString &name) const;

    void feedAnnouncement();
    void feedOperatorReply();
    void feedDeviceName();
    void feedCoreMessage();
    void feedLinkQuestion();
    void feedCoreLog();

    FakeCore m_core;
    DevServer m_server;
    QTcpServer m_tracker;
    int m_fetches = 0;
    std::unique_ptr<AccountUiDriver> m_ui;
    QString m_email;
    QString m_announcement;
    int m_accounts = 0;
};

void TestOutsideText::initTestCase()
{
    QVERIFY(m_core.loaded());
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    QVERIFY(m_tracker.listen(QHostAddress::LocalHost));
    connect(&m_tracker, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_tracker.nextPendingConnection()) {
            ++m_fetches;
            socket->close();
            socket->deleteLater();
        }
    });
}

void TestOutsideText::init()
{
    m_core.reset();
    m_server.clearFaults();
    m_fetches = 0;
    m_email = QStringLiteral("outside%1@example.org").arg(++m_accounts);
    m_ui = std::make_unique<AccountUiDriver>(m_server, QStringLiteral("halvex_fakecore"));
    QVERIFY(m_ui->start());
}

void TestOutsideText::cleanup()
{
    if (m_ui && m_ui->rig->app)
        AwaitTask::run(m_ui->rig->app->tunnel().disconnectTunnel());
    m_ui.reset();
    m_server.clearFaults();
    // Announcements are the server's, not the account's: the next place
    // must show only its own text.
    if (!m_announcement.isEmpty())
        m_server.call("DELETE", QStringLiteral("/__control/announcements/") + m_announcement);
    m_announcement.clear();
}

void TestOutsideText::signIn()
{
    AccountProvider &account = m_ui->account();
    QTRY_VERIFY(account.loaded());
    QVERIFY2(AwaitTask::run(account.registerAccount(m_email, QStringLiteral("en"), QStringLiteral("correct horse 1"))),
             qPrintable(account.loginErrorText()));
    QVERIFY(m_ui->waitForMain());
}

// Would draw a huge red word and fetch an image from the watched port.
QString TestOutsideText::markup() const
{
    return QStringLiteral("<img src=\"http://127.0.0.1:%1/x.png\"><font size=7 color=red>LOUD</font>")
        .arg(m_tracker.serverPort());
}

QList<QQuickItem *> TestOutsideText::textsShowing(const QString &marker) const
{
    QList<QQuickItem *> found;
    collectTexts(m_ui->rig->window()->contentItem(), marker, found);
    return found;
}

QString TestOutsideText::accessToken() const
{
    return AwaitTask::run(m_ui->rig->secure.read(AccountProvider::AccessTokenKey)).value;
}

QJsonObject TestOutsideText::post(const QString &path, const QJsonObject &body, const QString &token)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(m_server.apiBaseUrl() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply *reply = network.post(request, QJsonDocument(body).toJson());
    // An unanswered request gives an empty object, which the callers' checks
    // then fail on.
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
        qWarning() << "no answer to" << path;
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return answer;
}

bool TestOutsideText::hasConfig(const QString &server) const
{
    const QList<TunnelConfig> configs = m_ui->rig->app->tunnel().configs();
    return std::any_of(configs.begin(), configs.end(), [&](const TunnelConfig &c) { return c.server == server; });
}

QObject *TestOutsideText::openPopup(const QString &name) const
{
    const auto popups = m_ui->rig->window()->findChildren<QObject *>(name);
    for (QObject *popup : popups) {
        if (popup->property("opened").toBool())
            return popup;
    }
    return nullptr;
}

void TestOutsideText::feedAnnouncement()
{
    signIn();
    m_announcement = QStringLiteral("hostile-%1").arg(m_accounts);
    m_server.call("POST", QStringLiteral("/__control/announcements"),
                  QJsonObject{{"id", m_announcement},
                              {"texts", QJsonObject{{"en", QJsonObject{{"title", markup()},
                                                                       {"body", markup()},
                                                                       {"cta_label", QStringLiteral("Go")}}}}}});
    AwaitTask::run(m_ui->rig->app->announcements().refresh());
}

void TestOutsideText::feedOperatorReply()
{
    signIn();
    const QJsonObject ticket = post(QStringLiteral("/v1/support/tickets"),
                                    {{"subject", QStringLiteral("Help")},
                                     {"category", QStringLiteral("other")},
                                     {"body", QStringLiteral("It does not connect.")}},
                                    accessToken());
    QString id = ticket.value(QStringLiteral("id")).toString();
    if (id.isEmpty())
        id = ticket.value(QStringLiteral("ticket")).toObject().value(QStringLiteral("id")).toString();
    QVERIFY2(!id.isEmpty(), QJsonDocument(ticket).toJson().constData());
    m_server.call("POST", QStringLiteral("/__control/support/tickets/%1/reply").arg(id), {{"body", markup()}});
    QVERIFY(m_ui->openScreen(QStringLiteral("SupportTicketsScreen")));
    QVERIFY(m_ui->clickWhenShown(QStringLiteral("ticketRow0")));
}

void TestOutsideText::feedDeviceName()
{
    signIn();
    const QJsonObject other =
        post(QStringLiteral("/v1/auth/login"), {{"email", m_email},
                                                {"password", QStringLiteral("correct horse 1")},
                                                {"device_label", markup()},
                                                {"device_id", QStringLiteral("hostile-device-%1").arg(m_accounts)},
                                                {"platform", QStringLiteral("linux")}});
    QVERIFY2(other.contains(QStringLiteral("access_token")), QJsonDocument(other).toJson().constData());
    QVERIFY(m_ui->openScreen(QStringLiteral("DevicesScreen")));
}

void TestOutsideText::feedCoreMessage()
{
    signIn();
    TunnelProvider &tunnel = m_ui->rig->app->tunnel();
    QTRY_VERIFY(!tunnel.configs().isEmpty());
    if (tunnel.activeIndex() < 0)
        tunnel.selectConfig(0);
    const QByteArray failure = markup().toUtf8();
    m_core.setResult("HalvexStartDesktopVPN", failure.constData());
    m_core.setResult("HalvexStartTunnel", failure.constData());
    tunnel.toggleFromUi();
    QTRY_COMPARE(tunnel.state(), TunnelState::Error);
}

void TestOutsideText::feedLinkQuestion()
{
    signIn();
    m_ui->rig->app->links().deliver(QStringLiteral("halvex://u:k@hostile.example:8443?sni=")
                                    + QString::fromLatin1(QUrl::toPercentEncoding(markup())));
    QTRY_VERIFY(openPopup(QStringLiteral("linkQuestionDialog")));
}

void TestOutsideText::feedCoreLog()
{
    signIn();
    const QString path = m_ui->rig->host.coreLogPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile log(path);
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.write("2024-01-01 core started\n" + markup().toUtf8() + "\n");
    log.close();
    QVERIFY(m_ui->openScreen(QStringLiteral("LogScreen"), {{QStringLiteral("navigator"), QVariant()}}));
}

void TestOutsideText::shownLiterallyAndFetchesNothing_data()
{
    QTest::addColumn<int>("place");
    QTest::addRow("announcement title and body") << 0;
    QTest::addRow("support operator's reply") << 1;
    QTest::addRow("name of another device") << 2;
    QTest::addRow("core's connect error") << 3;
    QTest::addRow("SNI of a link from outside") << 5;
    QTest::addRow("core's log") << 6;
}

void TestOutsideText::shownLiterallyAndFetchesNothing()
{
    QFETCH(int, place);
    switch (place) {
    case 0:
        feedAnnouncement();
        break;
    case 1:
        feedOperatorReply();
        break;
    case 2:
        feedDeviceName();
        break;
    case 3:
        feedCoreMessage();
        break;
    case 5:
        feedLinkQuestion();
        break;
    case 6:
        feedCoreLog();
        break;
    }
    if (QTest::currentTestFailed())
        return;
    const QString marker = QStringLiteral("<font size=7 color=red>LOUD</font>");
    QTRY_VERIFY_WITH_TIMEOUT(!textsShowing(marker).isEmpty(), 10000);
    // Images of rich text load on their own time: give them a moment.
    QTest::qWait(800);
    QCOMPARE(m_fetches, 0);
    for (const QQuickItem *item : textsShowing(marker)) {
        QVERIFY2(!drawnAsMarkup(item),
                 qPrintable(QStringLiteral("%1 (%2) draws markup")
                                .arg(item->objectName(), QString::fromLatin1(item->metaObject()->className()))));
        QVERIFY(item->property("text").toString().contains(markup()));
    }
}

// A link another program opens names its server before anything is added.
void TestOutsideText::configLinkFromOutsideAsksFirst()
{
    signIn();
    m_ui->rig->app->links().deliver(QStringLiteral("halvex://u:k@asked.example:8443?sni=front.example"));
    QTRY_VERIFY(openPopup(QStringLiteral("linkQuestionDialog")));
    QVERIFY(!hasConfig(QStringLiteral("asked.example:8443")));
    QCOMPARE(m_ui->read(QStringLiteral("linkQuestionHost"), "text").toString(), QStringLiteral("asked.example"));
    QCOMPARE(m_ui->read(QStringLiteral("linkQuestionPort"), "text").toString(), QStringLiteral("8443"));
    QCOMPARE(m_ui->read(QStringLiteral("linkQuestionSni"), "text").toString(), QStringLiteral("front.example"));
    QVERIFY(m_ui->read(QStringLiteral("linkQuestionOrigin"), "text").toString().contains(QStringLiteral("outside")));
    QVERIFY(m_ui->click(QStringLiteral("linkQuestionAdd")));
    QTRY_VERIFY(hasConfig(QStringLiteral("asked.example:8443")));
    const auto said = [this] {
        QStringList texts;
        for (const QObject *snackbar : m_ui->rig->window()->findChildren<QObject *>(QStringLiteral("connectSnackbar")))
            texts << snackbar->property("text").toString();
        return texts;
    };
    QTRY_VERIFY2(said().contains(QStringLiteral("Server imported from a link")), qPrintable(said().join(u'|')));
}

void TestOutsideText::refusedLinkAddsNothing()
{
    signIn();
    const qsizetype before = m_ui->rig->app->tunnel().configs().size();
    m_ui->rig->app->links().deliver(QStringLiteral("halvex://u:k@refused.example:8443"));
    QTRY_VERIFY(openPopup(QStringLiteral("linkQuestionDialog")));
    QVERIFY(m_ui->click(QStringLiteral("linkQuestionCancel")));
    QTRY_VERIFY(!openPopup(QStringLiteral("linkQuestionDialog")));
    QTest::qWait(300);
    QVERIFY(!hasConfig(QStringLiteral("refused.example:8443")));
    QCOMPARE(m_ui->rig->app->tunnel().configs().size(), before);
}

// Ten links at once, and more while the question is open: one question.
void TestOutsideText::burstOfConfigLinksAsksOnce()
{
    signIn();
    for (int i = 0; i < 10; ++i)
        m_ui->rig->app->links().deliver(QStringLiteral("halvex://u:k@burst%1.example:8443").arg(i));
    QTRY_VERIFY(openPopup(QStringLiteral("linkQuestionDialog")));
    QCOMPARE(m_ui->read(QStringLiteral("linkQuestionHost"), "text").toString(), QStringLiteral("burst9.example"));
    m_ui->rig->app->links().deliver(QStringLiteral("halvex://u:k@during.example:8443"));
    QVERIFY(m_ui->click(QStringLiteral("linkQuestionCancel")));
    QTRY_VERIFY(!openPopup(QStringLiteral("linkQuestionDialog")));
    QTest::qWait(500);
    QVERIFY(!openPopup(QStringLiteral("linkQuestionDialog")));
    QVERIFY(!m_ui->rig->app->links().pending());
    QVERIFY(!hasConfig(QStringLiteral("during.example:8443")));
}

void TestOutsideText::signInLinkFromOutsideSaysSoAndBurstAsksOnce()
{
    signIn();
    for (int i = 0; i < 5; ++i)
        m_ui->rig->app->links().deliver(QrLoginLink::forNonce(QStringLiteral("Qm9vdGggY2FyZA%1").arg(i)));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("qrApproveConfirmScreen")));
    QVERIFY(m_ui->shown(QStringLiteral("qrApproveFromOutside")));
    QVERIFY(m_ui->read(QStringLiteral("qrApproveFromOutside"), "text").toString().contains(QStringLiteral("outside")));
    QVERIFY(m_ui->click(QStringLiteral("qrApproveCancel")));
    QTRY_VERIFY(!m_ui->shown(QStringLiteral("qrApproveConfirmScreen")));
    QTest::qWait(500);
    QVERIFY(!m_ui->shown(QStringLiteral("qrApproveConfirmScreen")));
    QVERIFY(!m_ui->rig->app->links().pending());
}

QTEST_MAIN(TestOutsideText)
#include "tst_outside_text.moc"
