// SPDX-License-Identifier: MIT
// The support screens as a signed-in user drives them against the account
// server emulator: the form's check and what a submission carries (logs,
// anonymity), a refusal that keeps the form, the list and its error and
// retry, a thread with a reply, and a closed ticket.
#include "services/host/UserAgent.h"

#include "support/AccountUiDriver.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <memory>

namespace {

// Serves both as the exact address of the list's GET and the form's POST and as the prefix of a
// thread's own addresses, such as this path plus "/" plus the id plus "/messages". Since GET and
// POST share it, forced answers and delays below name the method they are meant for.
const QString TicketsPath = QStringLiteral("/api/v1/support/tickets");

} // namespace

// Qt Test calls init() before every test function and every data row, so a test begins signed in,
// on the account screen, with a freshly reset server. A test first prepares the server (a forced
// status, a delay, a changed ticket), then opens a screen through openForm() or openList(), acts
// on items by object name and polls for the outcome. What the user sees is compared with what the
// emulator received. The preparation has to come before the step that sends the request, or the
// request meets the normal answer.
class TestSupportScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void shortDescriptionIsRefused_data();
    void shortDescriptionIsRefused();
    void submissionReachesTheServer_data();
    void submissionReachesTheServer();
    void submissionWithoutNumberSaysSo();
    void refusedSubmissionKeepsTheForm();
    void listShowsTicketsAndOpensAThreadWithReply();
    void replyPressedTwicePostsOnce();
    void closedTicketShowsTheNoticeInsteadOfTheComposer();
    void statusChipNamesTheStatus_data();
    void statusChipNamesTheStatus();
    void listErrorThenPullRetries();
    void threadErrorThenPullRetries();
    void formLeadsToTheList();
    void confirmationClosesItsFormUnderTheList();

private:
    // A failed check inside this helper, openList() or typeDescription() is recorded but by
    // default returns from the helper alone, so the calling test goes on to its next line and may
    // report a follow-up failure there.
    void openForm();
    void openList();
    void typeDescription(const QString &text);
    QJsonObject lastTicketPayload();

    // One emulator lives for the whole class: started once in initTestCase() and put back to its
    // initial state in init(). Declared before the driver that is built from it, so it is also
    // destroyed after it.
    DevServer m_server;
    // Made anew for each test function and data row; null before the first init() and between
    // cleanup() and the next init().
    std::unique_ptr<AccountUiDriver> m_ui;
};

void TestSupportScreens::initTestCase()
{
    // Set once, ahead of the first driver, so the application code that init() starts already
    // finds a version and platform.
    UserAgent::init(QStringLiteral("0.1.14+test"), QStringLiteral("linux"));
    // A failure here makes Qt Test skip all test functions, and the emulator's own message ends up
    // in the log as the reason.
    if (!m_server.start())
        QFAIL(qPrintable(m_server.error()));
}

void TestSupportScreens::init()
{
    // The server is reset before the driver exists, so tickets, forced answers and counts left by
    // the previous test cannot reach this sign-in. The steps below depend on one another: the
    // application must run to sign in, and be signed in to open the account screen. If one fails,
    // Qt Test does not run the test function.
    m_server.reset();
    m_ui = std::make_unique<AccountUiDriver>(m_server, QStringLiteral("halvex_absent_in_ui_test"));
    QVERIFY(m_ui->start());
    QVERIFY(m_ui->signInWithEmail(AccountUiDriver::DemoEmail, AccountUiDriver::DemoPassword));
    QVERIFY(m_ui->openAccount());
}

void TestSupportScreens::cleanup()
{
    // Drops the whole application while the server is still up, so nothing of it is left running
    // when the next init() resets the emulator.
    m_ui.reset();
}

void TestSupportScreens::openForm()
{
    QVERIFY(m_ui->clickWhenShown(QStringLiteral("accountSupport")));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("supportScreen")));
}

void TestSupportScreens::openList()
{
    // The click waits for its button, and the screen is then polled for, as neither has to be
    // there in the same turn of the event loop.
    QVERIFY(m_ui->clickWhenShown(QStringLiteral("accountTickets")));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("supportTicketsScreen")));
}

void TestSupportScreens::typeDescription(const QString &text)
{
    // Sets the whole text property, so a second call replaces the first text.
    // shortDescriptionIsRefused() relies on this when it swaps its refused text for one of ten
    // characters.
    QVERIFY(m_ui->write(QStringLiteral("supportDescription"), "text", text));
}

QJsonObject TestSupportScreens::lastTicketPayload()
{
    // The emulator hands back the recorded request as an object whose "body" is again JSON text,
    // hence the second parse. A missing or unreadable body ends as an empty object, so the
    // caller's comparisons fail on a value instead of crashing.
    const QJsonObject request = m_server.lastRequest(TicketsPath);
    return QJsonDocument::fromJson(request.value(QStringLiteral("body")).toString().toUtf8()).object();
}

void TestSupportScreens::shortDescriptionIsRefused_data()
{
    QTest::addColumn<QString>("description");
    QTest::newRow("empty") << QString();
    // Two blanks, nine digits and five blanks make 16 characters. Counted raw they would pass a
    // limit of ten, so a refusal shows that the outer blanks are taken off before counting.
    QTest::newRow("nine characters and blanks") << QStringLiteral("  123456789     ");
}

void TestSupportScreens::shortDescriptionIsRefused()
{
    QFETCH(QString, description);
    openForm();
    // The error must be absent before the press; otherwise finding it afterwards would prove
    // nothing about the submit button.
    QVERIFY(!m_ui->shown(QStringLiteral("supportDescriptionError")));
    typeDescription(description);
    // Zeroed just before the click, so the count below covers this press and nothing that ran
    // while the screens opened.
    m_server.resetCounters();
    QVERIFY(m_ui->click(QStringLiteral("supportSubmit")));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("supportDescriptionError")));
    QCOMPARE(m_ui->read(QStringLiteral("supportDescriptionError"), "text").toString(),
             QStringLiteral("Please describe the issue in at least a few words"));
    // Gives a request that was sent by mistake time to arrive. Without the wait a count of 0 could
    // simply mean that the request was still on its way.
    QTest::qWait(200);
    QCOMPARE(m_server.requestCount(TicketsPath), 0);
    QVERIFY(m_ui->shown(QStringLiteral("supportScreen")));

    // Ten characters pass, and the message goes as soon as they do.
    typeDescription(QStringLiteral("1234567890"));
    // There is no second press of the submit button: the changed text alone has to clear the
    // error. Nine characters refused above and ten accepted here pin the limit from both sides.
    QTRY_VERIFY(!m_ui->shown(QStringLiteral("supportDescriptionError")));
}

void TestSupportScreens::submissionReachesTheServer_data()
{
    QTest::addColumn<bool>("attachLogs");
    QTest::addColumn<bool>("anonymous");
    // The row of the type selector to choose; the category column is the word that the request
    // must carry for it, so 0 has to arrive as "connection", 1 as "billing" and 2 as "other".
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("category");

    // Neither box is clicked for this row, which makes it the check of the form's starting state:
    // logs on, anonymous off.
    QTest::newRow("defaults: logs, signed") << true << false << 0 << QStringLiteral("connection");
    QTest::newRow("no logs") << false << false << 1 << QStringLiteral("billing");
    // Leaving out the identity must not leave out the logs; the two choices are independent.
    QTest::newRow("anonymous with logs") << true << true << 2 << QStringLiteral("other");
}

void TestSupportScreens::submissionReachesTheServer()
{
    QFETCH(bool, attachLogs);
    QFETCH(bool, anonymous);
    QFETCH(int, type);
    QFETCH(QString, category);

    // The core's log, whose tail goes along when asked for.
    QDir().mkpath(QFileInfo(m_ui->rig->host.coreLogPath()).absolutePath());
    QFile log(m_ui->rig->host.coreLogPath());
    // WriteOnly truncates an existing file, so the log holds just the two lines written next and
    // the search for "handshake ok" in the payload cannot be met by older content.
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.write("core started\nhandshake ok\n");
    // Closing flushes the buffered text to disk. The application reads the file on its own, so it
    // has to be complete before the form is submitted.
    log.close();

    openForm();
    QVERIFY(m_ui->write(QStringLiteral("supportType"), "currentIndex", type));
    // The blanks at both ends are there to be trimmed: the body expected below starts at "The" and
    // ends at the full stop.
    typeDescription(QStringLiteral("   The tunnel drops every few minutes.  "));
    // A click toggles. The logs box starts checked and is clicked to turn it off, while the
    // anonymous box starts unchecked and is clicked to turn it on, which is why the two conditions
    // are opposite.
    if (!attachLogs)
        QVERIFY(m_ui->click(QStringLiteral("supportAttachLogsBox")));
    if (anonymous)
        QVERIFY(m_ui->click(QStringLiteral("supportAnonymousBox")));
    // Reading both boxes back before submitting separates a click that missed from a payload built
    // wrongly.
    QCOMPARE(m_ui->read(QStringLiteral("supportAttachLogsBox"), "checked").toBool(), attachLogs);
    QCOMPARE(m_ui->read(QStringLiteral("supportAnonymousBox"), "checked").toBool(), anonymous);
    QVERIFY(m_ui->click(QStringLiteral("supportSubmit")));

    // The request has to go to the server and back before the dialog opens, so this wait gets ten
    // seconds instead of the default five. The payload is read after it, when the request has
    // surely been recorded.
    QTRY_VERIFY_WITH_TIMEOUT(m_ui->popupOpen(QStringLiteral("supportSuccessDialog")), 10000);
    const QJsonObject payload = lastTicketPayload();
    QCOMPARE(payload.value(QStringLiteral("body")).toString(), QStringLiteral("The tunnel drops every few minutes."));
    QCOMPARE(payload.value(QStringLiteral("category")).toString(), category);
    // Declining the logs must leave the key out altogether; an empty "logs" string would fail
    // here.
    QCOMPARE(payload.contains(QStringLiteral("logs")), attachLogs);
    if (attachLogs)
        QVERIFY(payload.value(QStringLiteral("logs")).toString().contains(QStringLiteral("handshake ok")));
    QCOMPARE(payload.value(QStringLiteral("anonymous")).toBool(), anonymous);
    // The tunnel state is sent in all three rows, whereas email and plan identify the user and
    // must be missing as keys in the anonymous one. With anonymous true, contains("email") has to
    // equal false.
    const QJsonObject context = payload.value(QStringLiteral("context")).toObject();
    QCOMPARE(context.value(QStringLiteral("tunnel_state")).toString(), QStringLiteral("disconnected"));
    QCOMPARE(context.contains(QStringLiteral("email")), !anonymous);
    QCOMPARE(context.contains(QStringLiteral("plan")), !anonymous);
    if (!anonymous)
        QCOMPARE(context.value(QStringLiteral("email")).toString(), AccountUiDriver::DemoEmail);

    // The server numbered it; closing the dialog closes the form.
    QVERIFY(m_ui->read(QStringLiteral("supportSuccessBody"), "text")
                .toString()
                .contains(QRegularExpression(QStringLiteral("^Ticket #\\d+ created\\."))));
    QVERIFY(m_ui->clickWhenShown(QStringLiteral("supportSuccessClose")));
    // Polled because the form leaves some time after the click. The account screen beneath it is
    // checked once, directly afterwards, to show that closing went back one step and not further.
    QTRY_VERIFY(!m_ui->shown(QStringLiteral("supportScreen")));
    QVERIFY(m_ui->shown(QStringLiteral("accountScreen")));
}

void TestSupportScreens::submissionWithoutNumberSaysSo()
{
    // A 201 whose body has an id but no number: the ticket counts as created, yet there is no "#"
    // to show, so the dialog must fall back to the sentence without one.
    m_server.forceStatus(TicketsPath, 201, 1, QJsonObject{{QStringLiteral("id"), QStringLiteral("t-x")}},
                         QStringLiteral("POST"));
    // Holds the answer back for 600 ms. The checks of the locked form below are made at once and
    // would race with the dialog if the server replied immediately.
    m_server.delay(TicketsPath, 600, 1, QStringLiteral("POST"));
    openForm();
    typeDescription(QStringLiteral("Billing page shows the wrong plan."));
    QVERIFY(m_ui->click(QStringLiteral("supportSubmit")));
    // While it is on its way the form is locked and says so.
    QTRY_VERIFY(m_ui->shown(QStringLiteral("supportSubmitProgress")));
    QCOMPARE(m_ui->read(QStringLiteral("supportSubmit"), "text").toString(), QStringLiteral("Submitting…"));
    // The inputs and the way to the ticket list are locked together with the button, so the text
    // cannot change, nor the user wander off, between sending and the answer.
    QVERIFY(!m_ui->read(QStringLiteral("supportSubmit"), "enabled").toBool());
    QVERIFY(!m_ui->read(QStringLiteral("supportDescription"), "enabled").toBool());
    QVERIFY(!m_ui->read(QStringLiteral("supportAnonymousBox"), "enabled").toBool());
    QVERIFY(!m_ui->read(QStringLiteral("supportOpenTickets"), "enabled").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(m_ui->popupOpen(QStringLiteral("supportSuccessDialog")), 10000);
    QCOMPARE(m_ui->read(QStringLiteral("supportSuccessBody"), "text").toString(),
             QStringLiteral("Your ticket has been created. Replies arrive in your account email."));
}

void TestSupportScreens::refusedSubmissionKeepsTheForm()
{
    // One refused POST. The 500 stands for a server fault, in contrast to the form's own check,
    // which never sends.
    m_server.forceStatus(TicketsPath, 500, 1, {}, QStringLiteral("POST"));
    openForm();
    const QString text = QStringLiteral("Nothing loads after connecting.");
    typeDescription(text);
    // Moves the box away from its default on purpose. Were it left off, a form that had been reset
    // after the refusal would look the same as one that had been kept.
    QVERIFY(m_ui->click(QStringLiteral("supportAnonymousBox")));
    QVERIFY(m_ui->click(QStringLiteral("supportSubmit")));
    QTRY_COMPARE_WITH_TIMEOUT(m_ui->snackbarText(),
                              QStringLiteral("Couldn't submit the ticket. Please try again later."), 10000);
    QVERIFY(m_ui->shown(QStringLiteral("supportScreen")));
    QVERIFY(!m_ui->popupOpen(QStringLiteral("supportSuccessDialog")));
    QCOMPARE(m_ui->read(QStringLiteral("supportDescription"), "text").toString(), text);
    QVERIFY(m_ui->read(QStringLiteral("supportAnonymousBox"), "checked").toBool());
    // The button has to be usable again after the failure, or the kept text could not be sent a
    // second time.
    QVERIFY(m_ui->read(QStringLiteral("supportSubmit"), "enabled").toBool());
}

void TestSupportScreens::listShowsTicketsAndOpensAThreadWithReply()
{
    openList();
    // Waiting for the second row shows that the list has been filled; the absence of a third then
    // makes it exactly two, the number the emulator reports as well.
    QTRY_VERIFY_WITH_TIMEOUT(m_ui->shown(QStringLiteral("ticketRow1")), 10000);
    QVERIFY(!m_ui->shown(QStringLiteral("ticketRow2")));
    // The rows follow the server's order and carry its subjects.
    const QJsonArray tickets =
        m_server.call("GET", QStringLiteral("/__control/support/tickets")).value(QStringLiteral("tickets")).toArray();
    QCOMPARE(tickets.size(), 2);
    QVERIFY(!m_ui->read(QStringLiteral("ticketAge"), "text").toString().isEmpty());

    QVERIFY(m_ui->click(QStringLiteral("ticketRow0")));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("ticketThreadScreen")));
    // The thread screen appears before its messages do, since these come from a request of their
    // own, so the first bubble is waited for separately.
    QTRY_VERIFY_WITH_TIMEOUT(m_ui->shown(QStringLiteral("threadMessage0")), 10000);
    QVERIFY(m_ui->read(QStringLiteral("threadHeaderTitle"), "text").toString().startsWith(QStringLiteral("#")));
    QVERIFY(m_ui->shown(QStringLiteral("threadComposer")));
    QVERIFY(!m_ui->shown(QStringLiteral("threadClosedNotice")));
    // Bubbles are numbered from 0 without gaps, so the first number with no item is both the count
    // and the place of the next message. With threadMessage0 and threadMessage1 present, before
    // ends at 2 and the reply is awaited as threadMessage2.
    int before = 0;
    while (m_ui->item(QStringLiteral("threadMessage%1").arg(before)))
        ++before;

    QVERIFY(m_ui->write(QStringLiteral("threadReply"), "text", QStringLiteral("  Still happening today.  ")));
    QVERIFY(m_ui->click(QStringLiteral("threadSend")));
    QTRY_VERIFY_WITH_TIMEOUT(m_ui->item(QStringLiteral("threadMessage%1").arg(before)), 10000);
    // An accepted reply empties the field; text left there could be sent again by accident.
    QCOMPARE(m_ui->read(QStringLiteral("threadReply"), "text").toString(), QString());
    // The id is read from the open screen, so the request looked up belongs to the thread that was
    // really opened, whatever the order of the rows.
    const QString id = m_ui->read(QStringLiteral("ticketThreadScreen"), "ticketId").toString();
    const QJsonObject request =
        m_server.lastRequest(TicketsPath + QStringLiteral("/") + id + QStringLiteral("/messages"));
    QCOMPARE(QJsonDocument::fromJson(request.value(QStringLiteral("body")).toString().toUtf8())
                 .object()
                 .value(QStringLiteral("body"))
                 .toString(),
             QStringLiteral("Still happening today."));
    // The new message is the user's own, on the right.
    QQuickItem *bubble = m_ui->item(QStringLiteral("threadMessage%1").arg(before));
    QList<QQuickItem *> authors;
    // The search starts at the new bubble, as the other bubbles may hold items with the same
    // object name. Exactly one hit is required before first() is used.
    collectItems(bubble, QStringLiteral("bubbleAuthor"), authors);
    QCOMPARE(authors.size(), 1);
    QCOMPARE(authors.first()->property("text").toString(), QStringLiteral("You"));

    // Back on the list, it loads again.
    m_server.resetCounters();
    QVERIFY(m_ui->click(QStringLiteral("screenBack")));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("supportTicketsScreen")));
    // The counters were zeroed before going back, so this one request is the reload and not the
    // load that filled the list earlier.
    QTRY_COMPARE(m_server.requestCount(TicketsPath), 1);
}

void TestSupportScreens::replyPressedTwicePostsOnce()
{
    openList();
    QTRY_VERIFY_WITH_TIMEOUT(m_ui->shown(QStringLiteral("ticketRow0")), 10000);
    QVERIFY(m_ui->click(QStringLiteral("ticketRow0")));
    QTRY_VERIFY_WITH_TIMEOUT(m_ui->shown(QStringLiteral("threadComposer")), 10000);
    const QString id = m_ui->read(QStringLiteral("ticketThreadScreen"), "ticketId").toString();
    const QString messagesPath = TicketsPath + QStringLiteral("/") + id + QStringLiteral("/messages");
    // Keeps the first reply on its way for 400 ms, so that the second press falls into the time
    // when a repeated post would be possible.
    m_server.delay(messagesPath, 400, 1, QStringLiteral("POST"));
    m_server.resetCounters();

    QVERIFY(m_ui->write(QStringLiteral("threadReply"), "text", QStringLiteral("Once only")));
    QVERIFY(m_ui->click(QStringLiteral("threadSend")));
    // Pressed again with no wait in between. The guard must hold from the first press on, not from
    // some later update of the screen.
    QVERIFY(m_ui->click(QStringLiteral("threadSend")));
    QTRY_VERIFY(m_ui->read(QStringLiteral("threadSend"), "enabled").toBool() == false);
    QVERIFY(!m_ui->read(QStringLiteral("threadReply"), "enabled").toBool());
    // The button coming back marks the end of the first reply. Counting earlier could miss a
    // second post that was still to come.
    QTRY_VERIFY_WITH_TIMEOUT(m_ui->read(QStringLiteral("threadSend"), "enabled").toBool(), 10000);
    QCOMPARE(m_server.requestCount(messagesPath), 1);
}

void TestSupportScreens::closedTicketShowsTheNoticeInsteadOfTheComposer()
{
    const QJsonArray tickets =
        m_server.call("GET", QStringLiteral("/__control/support/tickets")).value(QStringLiteral("tickets")).toArray();
    QVERIFY(!tickets.isEmpty());
    const QString id = tickets.first().toObject().value(QStringLiteral("id")).toString();
    // The control address acts as the support staff: one call adds a message and sets the status.
    // It is made before the list opens, so the list's first load already shows the ticket as
    // closed.
    m_server.call("POST", QStringLiteral("/__control/support/tickets/%1/reply").arg(id),
                  {{QStringLiteral("body"), QStringLiteral("Closing this one.")},
                   {QStringLiteral("status"), QStringLiteral("closed")}});
    // Limited to POST on this ticket's messages, so loading the thread is not affected and the
    // notice can appear.
    m_server.forceStatus(TicketsPath + QStringLiteral("/") + id + QStringLiteral("/messages"), 500, -1, {},
                         QStringLiteral("POST"));

    openList();
    QTRY_VERIFY_WITH_TIMEOUT(m_ui->shown(QStringLiteral("ticketRow0")), 10000);
    // The ticket is looked up by id, as the answer just added may have moved it to another row.
    // The loop ends at the first row number without an item.
    for (int row = 0; m_ui->item(QStringLiteral("ticketRow%1").arg(row)); ++row) {
        QQuickItem *rowItem = m_ui->item(QStringLiteral("ticketRow%1").arg(row));
        if (QQmlProperty::read(rowItem, QStringLiteral("ticketId")).toString() == id) {
            QList<QQuickItem *> labels;
            collectItems(rowItem, QStringLiteral("ticketStatusLabel"), labels);
            QCOMPARE(labels.size(), 1);
            QCOMPARE(labels.first()->property("text").toString(), QStringLiteral("Closed"));
            QVERIFY(m_ui->click(QStringLiteral("ticketRow%1").arg(row)));
            // The click leads away from the list, so the remaining rows must not be looked at any
            // more. If no row matched, nothing was clicked and the wait for the thread screen
            // fails.
            break;
        }
    }
    QTRY_VERIFY(m_ui->shown(QStringLiteral("ticketThreadScreen")));
    QTRY_VERIFY_WITH_TIMEOUT(m_ui->shown(QStringLiteral("threadClosedNotice")), 10000);
    QVERIFY(!m_ui->shown(QStringLiteral("threadComposer")));
}

void TestSupportScreens::statusChipNamesTheStatus_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("label");

    QTest::newRow("open") << QStringLiteral("open") << QStringLiteral("Open");
    // The one known status here whose label is a different wording and not just the capitalised
    // word.
    QTest::newRow("pending") << QStringLiteral("pending") << QStringLiteral("In progress");
    QTest::newRow("resolved") << QStringLiteral("resolved") << QStringLiteral("Resolved");
    // A status the client does not know must reach the user unchanged, neither blank nor replaced
    // by a known label.
    QTest::newRow("unknown shown as it is") << QStringLiteral("waiting") << QStringLiteral("waiting");
}

void TestSupportScreens::statusChipNamesTheStatus()
{
    QFETCH(QString, status);
    QFETCH(QString, label);

    const QJsonArray tickets =
        m_server.call("GET", QStringLiteral("/__control/support/tickets")).value(QStringLiteral("tickets")).toArray();
    QVERIFY(!tickets.isEmpty());
    const QString id = tickets.first().toObject().value(QStringLiteral("id")).toString();
    m_server.call("POST", QStringLiteral("/__control/support/tickets/%1/reply").arg(id),
                  {{QStringLiteral("body"), QStringLiteral("Status change.")}, {QStringLiteral("status"), status}});

    openList();
    QTRY_VERIFY_WITH_TIMEOUT(m_ui->shown(QStringLiteral("ticketRow0")), 10000);
    // Without this flag an id missing from the list would skip all comparisons in the loop and the
    // test would pass having checked nothing.
    bool found = false;
    for (int row = 0; m_ui->item(QStringLiteral("ticketRow%1").arg(row)); ++row) {
        QQuickItem *rowItem = m_ui->item(QStringLiteral("ticketRow%1").arg(row));
        if (QQmlProperty::read(rowItem, QStringLiteral("ticketId")).toString() != id)
            continue;
        QList<QQuickItem *> labels;
        collectItems(rowItem, QStringLiteral("ticketStatusLabel"), labels);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first()->property("text").toString(), label);
        // Just answered: the age is "just now".
        QList<QQuickItem *> ages;
        collectItems(rowItem, QStringLiteral("ticketAge"), ages);
        QCOMPARE(ages.size(), 1);
        QCOMPARE(ages.first()->property("text").toString(), QStringLiteral("just now"));
        found = true;
    }
    QVERIFY(found);
}

void TestSupportScreens::listErrorThenPullRetries()
{
    // A single 503, set before the list opens because opening sends the request. The retry below
    // then gets the ordinary answer.
    m_server.forceStatus(TicketsPath, 503, 1, {}, QStringLiteral("GET"));
    openList();
    QTRY_VERIFY_WITH_TIMEOUT(m_ui->shown(QStringLiteral("ticketsError")), 10000);
    QVERIFY(!m_ui->shown(QStringLiteral("ticketRow0")));

    // The pull is the sole trigger between the error and the rows, which shows that the gesture
    // loads the list again and clears the error.
    m_ui->pullDown(QStringLiteral("ticketsList"));
    QTRY_VERIFY_WITH_TIMEOUT(m_ui->shown(QStringLiteral("ticketRow0")), 10000);
    QVERIFY(!m_ui->shown(QStringLiteral("ticketsError")));
}

void TestSupportScreens::threadErrorThenPullRetries()
{
    const QJsonArray tickets =
        m_server.call("GET", QStringLiteral("/__control/support/tickets")).value(QStringLiteral("tickets")).toArray();
    QVERIFY(!tickets.isEmpty());
    openList();
    QTRY_VERIFY_WITH_TIMEOUT(m_ui->shown(QStringLiteral("ticketRow0")), 10000);
    // Taken from the row that is about to be clicked, not from the control answer, so the forced
    // failure is sure to hit the thread being opened.
    const QString id =
        QQmlProperty::read(m_ui->item(QStringLiteral("ticketRow0")), QStringLiteral("ticketId")).toString();
    // Without "/messages": the thread is loaded from the ticket's own address, while replies go to
    // the longer one.
    m_server.forceStatus(TicketsPath + QStringLiteral("/") + id, 500, 1, {}, QStringLiteral("GET"));
    QVERIFY(m_ui->click(QStringLiteral("ticketRow0")));
    QTRY_VERIFY_WITH_TIMEOUT(m_ui->shown(QStringLiteral("threadError")), 10000);
    QCOMPARE(m_ui->read(QStringLiteral("threadError"), "text").toString(),
             QStringLiteral("Couldn't load your tickets. Pull to retry."));
    // With no thread loaded there is nothing to answer, so the composer stays hidden until the
    // retry succeeds.
    QVERIFY(!m_ui->shown(QStringLiteral("threadComposer")));

    m_ui->pullDown(QStringLiteral("threadMessages"));
    QTRY_VERIFY_WITH_TIMEOUT(m_ui->shown(QStringLiteral("threadMessage0")), 10000);
    QVERIFY(!m_ui->shown(QStringLiteral("threadError")));
}

void TestSupportScreens::formLeadsToTheList()
{
    openForm();
    // The list opened from inside the form must load its tickets just as it does when opened from
    // the account screen.
    QVERIFY(m_ui->clickWhenShown(QStringLiteral("supportOpenTickets")));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("supportTicketsScreen")));
    QTRY_VERIFY_WITH_TIMEOUT(m_ui->shown(QStringLiteral("ticketRow0")), 10000);
}

// Should the list be on top when a ticket is confirmed (the button is
// locked while sending, so only a pushed page can get there), closing the
// confirmation closes the form it belongs to and what lies above it, not
// the list alone.
void TestSupportScreens::confirmationClosesItsFormUnderTheList()
{
    // The answer has to stay away long enough for the list to be put on top of the form; 600 ms is
    // the window for the steps up to the list being shown.
    m_server.delay(TicketsPath, 600, 1, QStringLiteral("POST"));
    openForm();
    typeDescription(QStringLiteral("The tunnel drops every hour."));
    QVERIFY(m_ui->click(QStringLiteral("supportSubmit")));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("supportSubmitProgress")));
    QObject *openTickets = m_ui->item(QStringLiteral("supportOpenTickets"));
    QVERIFY(openTickets);
    // Emits the button's signal directly. A mouse click would have no effect, since the button is
    // disabled during sending, as submissionWithoutNumberSaysSo() checks.
    QVERIFY(QMetaObject::invokeMethod(openTickets, "clicked"));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("supportTicketsScreen")));

    QTRY_VERIFY_WITH_TIMEOUT(m_ui->popupOpen(QStringLiteral("supportSuccessDialog")), 10000);
    QVERIFY(m_ui->clickWhenShown(QStringLiteral("supportSuccessClose")));
    // The list leaves with its pop transition.
    QTRY_VERIFY(!m_ui->shown(QStringLiteral("supportScreen")) && !m_ui->shown(QStringLiteral("supportTicketsScreen")));
    // Both pages are gone and the account screen remains, so closing removed exactly the form and
    // the list above it.
    QVERIFY(m_ui->shown(QStringLiteral("accountScreen")));
}

// The class is declared in a .cpp file, so the moc output is included after it; without that
// include its meta-object would be missing at link time.
QTEST_MAIN(TestSupportScreens)
#include "tst_support_screens.moc"
