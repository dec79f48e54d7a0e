// SPDX-License-Identifier: MIT
// The connect screen's announcement banner in the running application,
// signed in against the account server emulator.
#include "services/announcements/AnnouncementProvider.h"

#include "support/DevServer.h"
#include "support/UiAppRig.h"

#include <QtTest>

// Runs the application against a server emulator and checks the announcement banner through the
// named items in its window. One server is started for the whole run and keeps its state between
// tests, while init() and cleanup() give each test a rig of its own. Both tests go through
// signIn(), which starts the app, registers a new account and waits for the main page. One then
// dismisses announcements until none is left, comparing the window, the provider's list and the
// requests the server received. The other publishes an announcement per data row and checks which
// parts of the banner appear.
class TestAnnouncementBanner : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showsTopAndDismissShowsNext();
    void partsFollowTheAnnouncement_data();
    void partsFollowTheAnnouncement();

private:
    void signIn();
    QString text(const QString &name) const;
    // An item counts as shown when the rig finds one by that name, so a check for a hidden part
    // rests on item() returning null.
    bool shown(const QString &name) const { return m_rig->item(name) != nullptr; }

    DevServer m_server;
    std::unique_ptr<UiAppRig> m_rig;
    int m_accounts = 0;
};

void TestAnnouncementBanner::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
}

void TestAnnouncementBanner::init()
{
    m_rig = std::make_unique<UiAppRig>();
}

void TestAnnouncementBanner::cleanup()
{
    m_rig.reset();
}

// A fresh account each time, so no dismissal of an earlier test carries over.
void TestAnnouncementBanner::signIn()
{
    m_rig->accountSettings.defaultBaseUrl = m_server.apiBaseUrl();
    QVERIFY(m_rig->start());
    QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("login"));
    const QString email = QStringLiteral("banner%1@example.org").arg(++m_accounts);
    QTRY_VERIFY(m_rig->app->account().loaded());
    QVERIFY2(AwaitTask::run(
                 m_rig->app->account().registerAccount(email, QStringLiteral("en"), QStringLiteral("correct horse 1"))),
             qPrintable(m_rig->app->account().loginErrorText()));
    QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("main"));
    QVERIFY(QTest::qWaitForWindowExposed(m_rig->window()));
}

QString TestAnnouncementBanner::text(const QString &name) const
{
    // A missing item reads as an empty string, which lets QTRY_COMPARE keep polling while the
    // banner is not there yet.
    QQuickItem *item = m_rig->item(name);
    return item ? item->property("text").toString() : QString();
}

void TestAnnouncementBanner::showsTopAndDismissShowsNext()
{
    signIn();
    // A failed QVERIFY inside signIn() returns only from signIn(), so the caller has to stop by
    // itself.
    if (QTest::currentTestFailed())
        return;
    AnnouncementProvider &holder = m_rig->app->announcements();
    QTRY_VERIFY(holder.items().size() >= 2);
    // A copy, because the holder's list shrinks with each dismissal while the first entry's id and
    // title are still needed below.
    const QList<Announcement> items = holder.items();
    // With equal titles, the comparison after the click would pass even if the banner had not
    // moved on.
    QVERIFY(items.at(0).title != items.at(1).title);

    QTRY_COMPARE(text(QStringLiteral("announcementTitle")), items.at(0).title);
    QVERIFY(shown(QStringLiteral("announcementBanner")));

    QVERIFY(m_rig->click(QStringLiteral("announcementDismiss")));
    QTRY_COMPARE(text(QStringLiteral("announcementTitle")), items.at(1).title);
    QCOMPARE(holder.items().size(), items.size() - 1);
    // The server hears of the dismissal.
    QTRY_COMPARE(m_server.requestCount(QStringLiteral("/api/v1/me/announcements/") + items.at(0).id
                                       + QStringLiteral("/dismiss")),
                 1);

    // Dismissing every remaining one hides the banner.
    for (qsizetype left = holder.items().size(); left > 0; --left) {
        QTRY_VERIFY(shown(QStringLiteral("announcementDismiss")));
        QVERIFY(m_rig->click(QStringLiteral("announcementDismiss")));
        // Waiting for the list to shrink ties each click to one dismissal: with two left, the
        // passes expect 1 and then 0.
        QTRY_COMPARE(holder.items().size(), left - 1);
    }
    QTRY_VERIFY(!shown(QStringLiteral("announcementBanner")));
}

void TestAnnouncementBanner::partsFollowTheAnnouncement_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("dismissible");
    QTest::addColumn<QString>("ctaUrl");
    QTest::addColumn<QString>("ctaLabel");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("icon");

    QTest::newRow("not dismissible") << "success" << false << "https://example.org/offer"
                                     << "Open"
                                     << "Body"
                                     << "celebration";
    // A link needs both address and label, so this row expects no action button, and its empty
    // body expects no body item.
    QTest::newRow("link without label") << "warning" << true << "https://example.org/status"
                                        << ""
                                        << ""
                                        << "warning";
    QTest::newRow("error drawn as info") << "error" << true << ""
                                         << ""
                                         << "Body"
                                         << "campaign";
}

void TestAnnouncementBanner::partsFollowTheAnnouncement()
{
    QFETCH(QString, style);
    QFETCH(bool, dismissible);
    QFETCH(QString, ctaUrl);
    QFETCH(QString, ctaLabel);
    QFETCH(QString, body);
    QFETCH(QString, icon);

    // Spaces become hyphens because the id also ends the DELETE path: "link without label" gives
    // banner-test-link-without-label.
    const QString id = QStringLiteral("banner-test-")
                       + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    // Published before signing in, so the announcement is already on the server when the new
    // account's app starts.
    m_server.call("POST", QStringLiteral("/__control/announcements"),
                  QJsonObject{{QStringLiteral("id"), id},
                              {QStringLiteral("style"), style},
                              {QStringLiteral("cta_url"), ctaUrl},
                              {QStringLiteral("dismissible"), dismissible},
                              {QStringLiteral("texts"),
                               QJsonObject{{QStringLiteral("en"),
                                            QJsonObject{{QStringLiteral("title"), QStringLiteral("Test notice")},
                                                        {QStringLiteral("body"), body},
                                                        {QStringLiteral("cta_label"), ctaLabel}}}}}});
    signIn();
    if (QTest::currentTestFailed()) {
        // The server outlives this row, so the announcement is withdrawn on this early exit too;
        // left there, it could show up in later rows.
        m_server.call("DELETE", QStringLiteral("/__control/announcements/") + id);
        return;
    }

    // Once this title is up the banner is showing this row's announcement, so the parts below are
    // compared at once, without polling.
    QTRY_COMPARE(text(QStringLiteral("announcementTitle")), QStringLiteral("Test notice"));
    QCOMPARE(shown(QStringLiteral("announcementDismiss")), dismissible);
    QCOMPARE(shown(QStringLiteral("announcementAction")), !ctaUrl.isEmpty() && !ctaLabel.isEmpty());
    QCOMPARE(shown(QStringLiteral("announcementBody")), !body.isEmpty());
    QCOMPARE(m_rig->item(QStringLiteral("announcementIcon"))->property("iconName").toString(), icon);
    m_server.call("DELETE", QStringLiteral("/__control/announcements/") + id);
}

QTEST_MAIN(TestAnnouncementBanner)
#include "tst_announcement_banner.moc"
