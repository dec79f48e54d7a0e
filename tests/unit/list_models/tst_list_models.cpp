// SPDX-License-Identifier: MIT
#include "ModelEvents.h"
#include "screens/devices/DeviceListModel.h"
#include "screens/devices/SessionListModel.h"
#include "screens/routes/LocationCountryModel.h"
#include "screens/settings/AboutInfo.h"
#include "screens/speedtest/SpeedTestResultModel.h"
#include "screens/stats/UsageNodeModel.h"
#include "screens/subscription/PaymentListModel.h"
#include "screens/subscription/ReferredUserModel.h"
#include "screens/speedtest/SpeedTestTimestampText.h"
#include "screens/support/SupportMessageListModel.h"
#include "screens/support/SupportTicketListModel.h"
#include "services/policy/PersonalRuleModel.h"
#include "services/policy/PolicyCategoryModel.h"
#include "util/RowStore.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

// Checks the app's list models against one contract: replacing the rows must leave the new content
// and signal no more than what differs. A tiny keyed model tries the row matching itself through a
// table of before and after lists; the tests after it fill the real models from builder functions
// and read them back by role name. Where signals matter, a test fills the model, attaches a
// ModelEvents recorder, updates again and compares the lines. The tests share no state, as each
// builds its own models.
struct KeyedValue {
    QString key;
    int value = 0;
    // Compares key and value together, which the QCOMPARE on whole row lists needs; a1 and a9 are
    // unequal although they share a key.
    bool operator==(const KeyedValue &) const = default;
};

// "a1 b2" → rows a=1, b=2.
QList<KeyedValue> keyedValues(const QString &text)
{
    // The first character is the key and the rest the number, so "b12" gives key b and value 12.
    // Empty parts are skipped because "" would otherwise split into one empty word, and a list
    // meant to be empty would hold a row.
    QList<KeyedValue> rows;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        rows.append({word.left(1), word.mid(1).toInt()});
    return rows;
}

// The least a model needs around a RowStore: a key function, one role and the row count. It lets
// the tests drive the store with short texts, away from the fields of a real screen.
class KeyedValueModel : public CountedListModel {
public:
    // The key function decides which old row and new row are the same one. Only the key counts
    // here, so a1 followed by a9 is one row with a changed value, not a removal and an insertion.
    KeyedValueModel() : m_rows(*this, [](const KeyedValue &row) { return row.key; }) { }
    QHash<int, QByteArray> roleNames() const override { return {{Qt::UserRole, "value"}}; }
    void replaceRows(const QList<KeyedValue> &rows) { m_rows.replace(rows); }
    const QList<KeyedValue> &rows() const { return m_rows.rows(); }

protected:
    int storedRowCount() const override { return m_rows.size(); }
    QVariant roleValue(int row, int role) const override
    {
        // A role other than the one named "value" yields an invalid QVariant. The row goes
        // straight to the store, so it must lie within the stored rows.
        return role == Qt::UserRole ? QVariant(m_rows.at(row).value) : QVariant();
    }

private:
    RowStore<KeyedValue> m_rows;
};

// Derives both addresses from the id, so "de-1" has the hostname "de-1.example" and the host
// "de-1.example:443". No city is set here; it is given by the LocationCity the server is put in.
LocationServer server(const QString &id, int score)
{
    LocationServer server;
    server.id = id;
    server.host = id + QStringLiteral(".example:443");
    server.hostname = id + QStringLiteral(".example");
    server.score = score;
    server.jurisdiction = QStringLiteral("ch");
    return server;
}

LocationCountry country(const QString &code, int bestScore, const QList<LocationCity> &cities)
{
    LocationCountry country;
    country.code = code;
    // The same for each country and unrelated to the servers listed, so a model that mixed up
    // nodeCount and serverCount would show: nl has 3 nodes but 1 server.
    country.nodeCount = 3;
    // Taken as given, not worked out from the cities, so a caller that adds a server does not move
    // the country in the order by score.
    country.bestScore = bestScore;
    country.cities = cities;
    return country;
}

// de (two cities, three servers), nl (one), fr (one); best score de, nl, fr.
QList<LocationCountry> catalogue()
{
    // Listed as fr 40, de 90, nl 75, which is not the order by score, so the model has to sort.
    // The positions matter too: catalogueChangesTouchOnlyChangedCountries removes index 1 as de.
    return {
        country(QStringLiteral("fr"), 40, {{QStringLiteral("Paris"), {server(QStringLiteral("fr-1"), 40)}}}),
        country(QStringLiteral("de"), 90,
                {{QStringLiteral("Berlin"), {server(QStringLiteral("de-1"), 90), server(QStringLiteral("de-2"), 60)}},
                 {QStringLiteral("Munich"), {server(QStringLiteral("de-3"), 70)}}}),
        country(QStringLiteral("nl"), 75, {{QStringLiteral("Amsterdam"), {server(QStringLiteral("nl-1"), 75)}}})};
}

QVariant role(const QAbstractItemModel &model, int row, const QByteArray &name)
{
    // Looks the role number up by its name. The fallback is -1 because the default would be 0,
    // which is Qt::DisplayRole, and a misspelled name could then read a real value.
    return model.data(model.index(row, 0), model.roleNames().key(name, -1));
}

// Reads one role down all rows as text, so numbers, booleans and fractions are compared as "3",
// "true" or "0.25". An invalid value becomes an empty string here; tests that must tell the two
// apart use role() instead.
QStringList column(const QAbstractItemModel &model, const QByteArray &name)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values.append(role(model, row, name).toString());
    return values;
}

TunnelDevice device(const QString &id, const QString &name, qint64 lastSeen)
{
    // The braces fill the fields by position: id, name, then the last time seen, in UTC.
    return {id, name, QDateTime::fromSecsSinceEpoch(lastSeen, Qt::UTC)};
}

// The creation time is fixed at 1'700'000'000, so a test can tell it from the last use it passes
// in. Without a last use the field keeps its default.
DeviceSession session(const QString &id, const QString &label, const QString &userAgent, std::optional<qint64> lastUsed)
{
    DeviceSession session;
    session.id = id;
    session.deviceLabel = label;
    session.ipAddress = QStringLiteral("203.0.113.7");
    session.userAgent = userAgent;
    session.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    if (lastUsed)
        session.lastUsedAt = QDateTime::fromSecsSinceEpoch(*lastUsed, Qt::UTC);
    return session;
}

// The messages built here share one creation time, so their ids and their place in the list are
// what tells them apart, not their age.
SupportTicketMessage message(const QString &id, const QString &author, const QString &body)
{
    SupportTicketMessage message;
    message.id = id;
    message.authorType = author;
    message.body = body;
    message.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    return message;
}

// The user's switch has three states: on, off, and no choice when it is nullopt. Name and
// description follow from the code: "streaming" gives "STREAMING" and "About streaming".
PolicyCategory category(const QString &code, bool serverEnabled, std::optional<bool> userOverride,
                        const QString &actionOverride = {})
{
    PolicyCategory category;
    category.code = code;
    category.name = code.toUpper();
    category.description = QStringLiteral("About ") + code;
    // Fixed at "bypass", so an override of "block" is visible in the effective action.
    category.defaultAction = QStringLiteral("bypass");
    category.serverEnabled = serverEnabled;
    category.userOverride = userOverride;
    category.actionOverride = actionOverride;
    category.ruleCount = 12;
    return category;
}

// An error of nullopt stands for a run that succeeded. Upload is half the download, so 48 gives 24
// and swapped roles would be noticed.
SpeedTestResult result(qint64 at, const QString &label, const QString &address, double download,
                       std::optional<QString> error = std::nullopt)
{
    SpeedTestResult result;
    result.timestamp = QDateTime::fromSecsSinceEpoch(at);
    result.serverLabel = label;
    result.serverAddress = address;
    result.sample.downloadMbps = download;
    result.sample.uploadMbps = download / 2;
    result.sample.latencyMs = 31;
    result.sample.jitterMs = 2.5;
    result.sample.error = error;
    return result;
}

} // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which fill the table for
// the slot of the same name. A new test therefore has to be declared in this section to run at
// all.
class TestListModels : public QObject {
    Q_OBJECT

private slots:
    void rowsUpdateInPlace_data();
    void rowsUpdateInPlace();
    void countFollowsTheRows();

    void countriesByScoreWithTheirServers();
    void pingsChangeOnlyTheirRows();
    void catalogueChangesTouchOnlyChangedCountries();

    void devicesByRole();
    void devicesReloadInPlace();
    void sessionsByRole();

    void ticketsByRole();
    void aReplyInsertsOneMessage();

    void categoriesByRole_data();
    void categoriesByRole();
    void aSwitchChangesOneCategory();
    void personalRulesAddAndRemoveRows();

    void speedTestResultsByRole();
    void aNewRunTopsTheHistory();

    void usageByServer();
    void paymentsByRole();
    void referredUsersByRole();
    void librariesOfTheLicencesPage();
};

// Each update must leave exactly the new rows and tell the views no more
// than what changed: a reset or a change on an untouched row would make a
// delegate lose its state, a missing signal would leave it stale.
void TestListModels::rowsUpdateInPlace_data()
{
    // The column names must match the QFETCH calls in rowsUpdateInPlace(), which look them up by
    // this text.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("events");

    QTest::addRow("same rows") << "a1 b2"
                               << "a1 b2" << QStringList{};
    QTest::addRow("one value changes") << "a1 b2 c3"
                                       << "a1 b9 c3" << QStringList{"change 1-1"};
    QTest::addRow("append") << "a1"
                            << "a1 b2" << QStringList{"insert 1-1"};
    QTest::addRow("prepend") << "b2"
                             << "a1 b2" << QStringList{"insert 0-0"};
    // New rows are announced one at a time, even when they are neighbours, unlike removals, where
    // a run is joined into one signal.
    QTest::addRow("from empty") << ""
                                << "a1 b2" << QStringList{"insert 0-0", "insert 1-1"};
    QTest::addRow("remove the middle") << "a1 b2 c3"
                                       << "a1 c3" << QStringList{"remove 1-1"};
    // b and c are neighbours, so they leave in a single signal for rows 1 to 2.
    QTest::addRow("remove a run") << "a1 b2 c3 d4"
                                  << "a1 d4" << QStringList{"remove 1-2"};
    // Separate removals go from the back to the front: c at row 2 first, then a at row 0. Removing
    // a first would shift c to row 1 and the second signal would need another number.
    QTest::addRow("remove apart") << "a1 b2 c3 d4"
                                  << "b2 d4" << QStringList{"remove 2-2", "remove 0-0"};
    // Emptying the list is an ordinary removal of rows 0 to 1, not a reset.
    QTest::addRow("clear") << "a1 b2"
                           << "" << QStringList{"remove 0-1"};
    // Lifting c to the top is enough, since a and b then already stand in the right order; they
    // get no signal of their own.
    QTest::addRow("last to front") << "a1 b2 c3"
                                   << "c3 a1 b2" << QStringList{"move 2>0"};
    // The value is reported after the move and at the new place: b goes from row 1 to 0, then row
    // 0 changes from 2 to 5.
    QTest::addRow("move and change") << "a1 b2"
                                     << "b5 a1" << QStringList{"move 1>0", "change 0-0"};
    // Fixes the order of the steps. Removing b leaves a1 c3, inserting d at the top gives d4 a1
    // c3, moving row 2 before row 1 gives d4 c3 a1, and last a at row 2 changes from 1 to 7.
    QTest::addRow("remove, insert, move, change")
        << "a1 b2 c3"
        << "d4 c3 a7" << QStringList{"remove 1-1", "insert 0-0", "move 2>1", "change 2-2"};
    // With two rows under one key, old and new rows cannot be paired for certain, so the whole
    // model is reset. The next case shows that a repeated key in the old rows has the same effect.
    QTest::addRow("a key twice resets") << "a1"
                                        << "a1 a2" << QStringList{"reset"};
    QTest::addRow("from a key twice resets") << "a1 a2"
                                             << "a1" << QStringList{"reset"};
}

void TestListModels::rowsUpdateInPlace()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QStringList, events);

    KeyedValueModel model;
    // The tester listens to the model and checks its signals and indexes at each change; in this
    // mode a breach fails the running test. It has to exist before the first fill to check that
    // one as well.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.replaceRows(keyedValues(before));
    // Attached after the first fill, so the events hold the second update alone.
    ModelEvents seen(&model);
    model.replaceRows(keyedValues(after));

    QCOMPARE(seen.take(), events);
    QCOMPARE(model.rows(), keyedValues(after));
    // Reads the values a second time through data() and the role name, since the comparison above
    // looks at the stored rows and would miss a fault in the role lookup.
    QStringList values;
    for (const KeyedValue &row : keyedValues(after))
        values.append(QString::number(row.value));
    QCOMPARE(column(model, "value"), values);
}

void TestListModels::countFollowsTheRows()
{
    KeyedValueModel model;
    QSignalSpy counted(&model, &CountedListModel::countChanged);
    model.replaceRows(keyedValues(QStringLiteral("a1 b2 c3")));
    QCOMPARE(model.property("count").toInt(), 3);
    // Asks for at least one signal and not for a number, so the test holds whether the count is
    // announced per inserted row or once.
    QVERIFY(!counted.isEmpty());
    // Forgets the signals of the first fill; without this the check for none below would fail.
    counted.clear();
    // The value of a goes from 1 to 5 but there are still three rows, so countChanged must stay
    // silent.
    model.replaceRows(keyedValues(QStringLiteral("a5 b2 c3")));
    QCOMPARE(counted.count(), 0);
    // The repeated key takes the reset path, so the count must also follow a change from 3 to 2
    // that comes without single insertions or removals.
    model.replaceRows(keyedValues(QStringLiteral("a1 a2")));
    QCOMPARE(model.property("count").toInt(), 2);
    QVERIFY(!counted.isEmpty());
}

void TestListModels::countriesByScoreWithTheirServers()
{
    LocationCountryModel countries;
    QAbstractItemModelTester tester(&countries, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The second argument holds ping times by server id. It is empty here, so this test covers a
    // catalogue in which no server was measured.
    countries.setCatalogue(catalogue(), {});

    QCOMPARE(column(countries, "code"), (QStringList{"de", "nl", "fr"}));
    // Counts servers over all cities of a country: de has two in Berlin and one in Munich, which
    // makes 3.
    QCOMPARE(column(countries, "serverCount"), (QStringList{"3", "1", "1"}));
    QCOMPARE(column(countries, "bestScore"), (QStringList{"90", "75", "40"}));
    QCOMPARE(column(countries, "nodeCount"), (QStringList{"3", "3", "3"}));
    // -2 is what a country or server without a measurement reports. It differs from -1, which
    // pingsChangeOnlyTheirRows uses for a failed one.
    QCOMPARE(column(countries, "bestPing"), (QStringList{"-2", "-2", "-2"}));

    auto *servers = role(countries, 0, "servers").value<LocationServerModel *>();
    // Stops the test on a missing model, because the lines below dereference the pointer.
    QVERIFY(servers);
    // The role and the lookup by country code must hand out the same object, not two models with
    // equal rows.
    QCOMPARE(servers, countries.servers(QStringLiteral("de")));
    QAbstractItemModelTester serverTester(servers, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(column(*servers, "serverId"), (QStringList{"de-1", "de-2", "de-3"}));
    QCOMPARE(column(*servers, "city"), (QStringList{"Berlin", "Berlin", "Munich"}));
    // Servers keep the order of the catalogue, city by city, and are not sorted by score as the
    // countries are: 60 stands before 70.
    QCOMPARE(column(*servers, "score"), (QStringList{"90", "60", "70"}));
    QCOMPARE(column(*servers, "hostname"), (QStringList{"de-1.example", "de-2.example", "de-3.example"}));
    QCOMPARE(column(*servers, "host"), (QStringList{"de-1.example:443", "de-2.example:443", "de-3.example:443"}));
    QCOMPARE(column(*servers, "jurisdiction"), (QStringList{"ch", "ch", "ch"}));
    QCOMPARE(column(*servers, "ping"), (QStringList{"-2", "-2", "-2"}));
}

// A ping pass changes the rows of measured servers and of the countries
// whose best ping moved; nothing else is redrawn.
void TestListModels::pingsChangeOnlyTheirRows()
{
    LocationCountryModel countries;
    QAbstractItemModelTester tester(&countries, QAbstractItemModelTester::FailureReportingMode::QtTest);
    countries.setCatalogue(catalogue(), {});
    // The pointers are taken once and used through both updates, which works because the server
    // models of countries that stay are kept.
    LocationServerModel *de = countries.servers(QStringLiteral("de"));
    LocationServerModel *nl = countries.servers(QStringLiteral("nl"));
    ModelEvents countryEvents(&countries);
    ModelEvents deEvents(de);
    ModelEvents nlEvents(nl);

    // A failure is no best ping; the fastest success is.
    countries.setCatalogue(catalogue(),
                           {{QStringLiteral("de-2"), 48}, {QStringLiteral("de-3"), 31}, {QStringLiteral("de-1"), -1}});
    // Row 0 is de, whose best ping goes from -2 to 31: the smaller of 48 and 31, with the failed
    // -1 left out. A plain minimum would have picked -1.
    QCOMPARE(countryEvents.take(), QStringList{"change 0-0"});
    // The three servers went from -2 to -1, 48 and 31. Neighbouring changed rows are reported one
    // by one, not as a range.
    QCOMPARE(deEvents.take(), (QStringList{"change 0-0", "change 1-1", "change 2-2"}));
    QCOMPARE(nlEvents.take(), QStringList{});
    QCOMPARE(column(countries, "bestPing"), (QStringList{"31", "-2", "-2"}));
    QCOMPARE(column(*de, "ping"), (QStringList{"-1", "48", "31"}));

    // One server slower, still not the best: only its row.
    countries.setCatalogue(catalogue(),
                           {{QStringLiteral("de-2"), 52}, {QStringLiteral("de-3"), 31}, {QStringLiteral("de-1"), -1}});
    // de-2 went from 48 to 52, but the best is still 31 from de-3, so the country row has nothing
    // new to show.
    QCOMPARE(countryEvents.take(), QStringList{});
    QCOMPARE(deEvents.take(), QStringList{"change 1-1"});
    // The update must reuse the server model; a new one would leave the recorder and any view
    // attached to the old object.
    QCOMPARE(countries.servers(QStringLiteral("de")), de);
}

// A new catalogue keeps the rows of unchanged countries (and their server
// models), and drops the server model of a country that left.
void TestListModels::catalogueChangesTouchOnlyChangedCountries()
{
    LocationCountryModel countries;
    QAbstractItemModelTester tester(&countries, QAbstractItemModelTester::FailureReportingMode::QtTest);
    countries.setCatalogue(catalogue(), {});
    // A QPointer turns null when its object is destroyed, so the test can watch the model of de go
    // without holding a dangling pointer.
    const QPointer<LocationServerModel> de = countries.servers(QStringLiteral("de"));
    const QPointer<LocationServerModel> nl = countries.servers(QStringLiteral("nl"));
    ModelEvents countryEvents(&countries);
    // Only nl gets a recorder. A recorder is a child of its model, so one on the stack attached to
    // de would be deleted along with that model and then destroyed again at the end of the test.
    ModelEvents nlEvents(nl);

    QList<LocationCountry> next = catalogue();
    next.removeAt(1); // de
    // After the removal the list is fr, nl, so index 1 is now nl. The added server leaves the
    // country's best score at 75, so nl still comes before fr.
    next[1].cities[0].servers.append(server(QStringLiteral("nl-2"), 50));
    countries.setCatalogue(next, {});

    // de leaves row 0 first, which makes nl the new row 0; it changes there because its server
    // count went from 1 to 2. fr is not mentioned.
    QCOMPARE(countryEvents.take(), (QStringList{"remove 0-0", "change 0-0"}));
    QCOMPARE(nlEvents.take(), QStringList{"insert 1-1"});
    QCOMPARE(column(countries, "code"), (QStringList{"nl", "fr"}));
    QCOMPARE(column(countries, "serverCount"), (QStringList{"2", "1"}));
    QCOMPARE(countries.servers(QStringLiteral("nl")), nl.data());
    // An unknown country code gives null, at once after the update, even if the old model object
    // still exists.
    QVERIFY(!countries.servers(QStringLiteral("de")));
    // Retries while events are processed, since the object may be destroyed later than the update
    // that dropped it.
    QTRY_VERIFY(!de);

    // Back to the old order by score: fr rises above nothing, de returns.
    countries.setCatalogue(catalogue(), {});
    // de returns at row 0 and pushes nl to row 1, where its server count falls from 2 back to 1.
    // fr moves down by the insertion alone and needs no signal.
    QCOMPARE(countryEvents.take(), (QStringList{"insert 0-0", "change 1-1"}));
    QCOMPARE(column(countries, "code"), (QStringList{"de", "nl", "fr"}));
}

void TestListModels::devicesByRole()
{
    DeviceListModel devices;
    QAbstractItemModelTester tester(&devices, QAbstractItemModelTester::FailureReportingMode::QtTest);
    devices.replaceRows({device(QStringLiteral("dev_a"), QStringLiteral("Work laptop"), 1'700'000'000),
                         device(QStringLiteral("dev_b"), QString(), 1'700'003'600)});
    QCOMPARE(column(devices, "deviceId"), (QStringList{"dev_a", "dev_b"}));
    // A device without a name is passed on as empty; the model puts nothing in its place.
    QCOMPARE(column(devices, "name"), (QStringList{"Work laptop", ""}));
    QCOMPARE(role(devices, 1, "lastSeen").toDateTime(), QDateTime::fromSecsSinceEpoch(1'700'003'600, Qt::UTC));
}

// A reload where one machine was seen again and another removed tells the
// list exactly that; the unchanged machine's row is left alone.
void TestListModels::devicesReloadInPlace()
{
    DeviceListModel devices;
    QAbstractItemModelTester tester(&devices, QAbstractItemModelTester::FailureReportingMode::QtTest);
    devices.replaceRows({device(QStringLiteral("dev_a"), QStringLiteral("A"), 100),
                         device(QStringLiteral("dev_b"), QStringLiteral("B"), 200),
                         device(QStringLiteral("dev_c"), QStringLiteral("C"), 300)});
    ModelEvents seen(&devices);
    devices.replaceRows({device(QStringLiteral("dev_a"), QStringLiteral("A"), 100),
                         device(QStringLiteral("dev_c"), QStringLiteral("C"), 900)});
    // dev_b leaves row 1 and dev_c slides up into it, so the change of dev_c from 300 to 900 is
    // reported for row 1, not for its old row 2.
    QCOMPARE(seen.take(), (QStringList{"remove 1-1", "change 1-1"}));
    QCOMPARE(role(devices, 1, "lastSeen").toDateTime(), QDateTime::fromSecsSinceEpoch(900, Qt::UTC));
}

void TestListModels::sessionsByRole()
{
    SessionListModel sessions;
    QAbstractItemModelTester tester(&sessions, QAbstractItemModelTester::FailureReportingMode::QtTest);
    sessions.replaceRows(
        {session(QStringLiteral("ses_used"), QStringLiteral("Phone"), QStringLiteral("Halvex/1.0 (Android 14)"),
                 1'700'050'000),
         session(QStringLiteral("ses_new"), QString(), QStringLiteral("Halvex/1.0 (Windows 11)"), std::nullopt)});
    QCOMPARE(column(sessions, "sessionId"), (QStringList{"ses_used", "ses_new"}));
    QCOMPARE(column(sessions, "deviceLabel"), (QStringList{"Phone", ""}));
    QCOMPARE(column(sessions, "ipAddress"), (QStringList{"203.0.113.7", "203.0.113.7"}));
    QCOMPARE(column(sessions, "userAgent"), (QStringList{"Halvex/1.0 (Android 14)", "Halvex/1.0 (Windows 11)"}));
    // The age runs from the last use, and from the creation without one.
    QCOMPARE(role(sessions, 0, "ageFrom").toDateTime(), QDateTime::fromSecsSinceEpoch(1'700'050'000, Qt::UTC));
    QCOMPARE(role(sessions, 1, "ageFrom").toDateTime(), QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
    // A session that was never used must not show the creation time as its last use; the fallback
    // belongs to ageFrom alone.
    QVERIFY(!role(sessions, 1, "lastUsedAt").toDateTime().isValid());
    QCOMPARE(role(sessions, 0, "createdAt").toDateTime(), QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
    // The icon is derived from the system named in the user agent: "Android 14" gives the phone
    // icon, "Windows 11" the laptop one.
    QCOMPARE(column(sessions, "platformIcon"), (QStringList{"android", "laptop-windows"}));
}

void TestListModels::ticketsByRole()
{
    SupportTicketSummary dated;
    dated.id = QStringLiteral("t_1");
    // This is 2^32 + 5, so a number squeezed into 32 bits would come out as 5.
    dated.number = 4'294'967'301; // past 32 bits
    dated.subject = QStringLiteral("Slow in Berlin");
    dated.status = QStringLiteral("pending");
    dated.updatedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    SupportTicketSummary undated;
    undated.id = QStringLiteral("t_2");
    undated.number = 7;

    SupportTicketListModel tickets;
    QAbstractItemModelTester tester(&tickets, QAbstractItemModelTester::FailureReportingMode::QtTest);
    tickets.replaceRows({dated, undated});
    QCOMPARE(column(tickets, "ticketId"), (QStringList{"t_1", "t_2"}));
    QCOMPARE(role(tickets, 0, "number").toLongLong(), qint64(4'294'967'301));
    QCOMPARE(column(tickets, "subject"), (QStringList{"Slow in Berlin", ""}));
    // The second ticket was given no status, and its row reads "open".
    QCOMPARE(column(tickets, "status"), (QStringList{"pending", "open"}));
    // updatedAt is optional, and it may be dereferenced here because it was set above.
    QCOMPARE(role(tickets, 0, "updatedAt").toDateTime(), *dated.updatedAt);
    QVERIFY(!role(tickets, 1, "updatedAt").toDateTime().isValid());

    // The first ticket answered: its row alone changes.
    ModelEvents seen(&tickets);
    // The id stays the same, so the ticket is recognised and its row changes instead of being
    // removed and inserted again.
    dated.status = QStringLiteral("open");
    tickets.replaceRows({dated, undated});
    QCOMPARE(seen.take(), QStringList{"change 0-0"});
    QCOMPARE(column(tickets, "status"), (QStringList{"open", "open"}));
}

// The thread reloaded after a reply gains that reply at the end and keeps
// the rows before it; a thread whose messages carry no ids is reset.
void TestListModels::aReplyInsertsOneMessage()
{
    SupportMessageListModel messages;
    QAbstractItemModelTester tester(&messages, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QList<SupportTicketMessage> thread{
        message(QStringLiteral("m1"), QStringLiteral("user"), QStringLiteral("Hi")),
        message(QStringLiteral("m2"), QStringLiteral("system"), QStringLiteral("Assigned"))};
    messages.replaceRows(thread);
    QCOMPARE(column(messages, "messageId"), (QStringList{"m1", "m2"}));
    QCOMPARE(column(messages, "authorType"), (QStringList{"user", "system"}));
    QCOMPARE(column(messages, "body"), (QStringList{"Hi", "Assigned"}));
    // isUser and isSystem are derived from the author type, so a delegate need not compare
    // strings. Each is checked on a row where it is true and on one where it is false.
    QCOMPARE(column(messages, "isUser"), (QStringList{"true", "false"}));
    QCOMPARE(column(messages, "isSystem"), (QStringList{"false", "true"}));
    QCOMPARE(role(messages, 0, "createdAt").toDateTime(), QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));

    ModelEvents seen(&messages);
    QList<SupportTicketMessage> replied = thread;
    replied.append(message(QStringLiteral("m3"), QStringLiteral("user"), QStringLiteral("Thanks")));
    messages.replaceRows(replied);
    // m1 and m2 are matched by id and stay silent, and m3 arrives as row 2.
    QCOMPARE(seen.take(), QStringList{"insert 2-2"});

    QList<SupportTicketMessage> withoutIds = replied;
    for (SupportTicketMessage &each : withoutIds)
        each.id.clear();
    // With the ids cleared all three messages share one key, which is the repeated key case of
    // rowsUpdateInPlace_data, so the model resets although the texts are the same.
    messages.replaceRows(withoutIds);
    QCOMPARE(seen.take(), QStringList{"reset"});
    QCOMPARE(column(messages, "body"), (QStringList{"Hi", "Assigned", "Thanks"}));
}

void TestListModels::categoriesByRole_data()
{
    QTest::addColumn<bool>("serverEnabled");
    QTest::addColumn<std::optional<bool>>("userOverride");
    QTest::addColumn<QString>("actionOverride");
    // The last three columns are the expected results; categoriesByRole() does not fetch them but
    // names them in QTEST.
    QTest::addColumn<bool>("hasOverride");
    QTest::addColumn<bool>("inForce");
    QTest::addColumn<QString>("effectiveAction");

    // Without a choice by the user, the server's switch decides whether the category is in force;
    // the next case shows the same with the server off.
    QTest::addRow("server on, no choice") << true << std::optional<bool>() << "" << false << true << "bypass";
    QTest::addRow("server off, no choice") << false << std::optional<bool>() << "" << false << false << "bypass";
    // The user's choice beats the server in both directions: server on with user off is not in
    // force, and in the next case server off with user on is.
    QTest::addRow("user turned it off") << true << std::optional<bool>(false) << "" << true << false << "bypass";
    QTest::addRow("user turned it on") << false << std::optional<bool>(true) << "" << true << true << "bypass";
    // An action override replaces the default action but leaves hasOverride false, because that
    // role speaks of the on/off switch alone.
    QTest::addRow("action overridden") << true << std::optional<bool>() << "block" << false << true << "block";
}

void TestListModels::categoriesByRole()
{
    QFETCH(bool, serverEnabled);
    QFETCH(std::optional<bool>, userOverride);
    QFETCH(QString, actionOverride);

    PolicyCategoryModel categories;
    QAbstractItemModelTester tester(&categories, QAbstractItemModelTester::FailureReportingMode::QtTest);
    categories.replaceRows({category(QStringLiteral("streaming"), serverEnabled, userOverride, actionOverride)});
    QCOMPARE(role(categories, 0, "code").toString(), QStringLiteral("streaming"));
    QCOMPARE(role(categories, 0, "name").toString(), QStringLiteral("STREAMING"));
    QCOMPARE(role(categories, 0, "description").toString(), QStringLiteral("About streaming"));
    QCOMPARE(role(categories, 0, "defaultAction").toString(), QStringLiteral("bypass"));
    QCOMPARE(role(categories, 0, "serverEnabled").toBool(), serverEnabled);
    QCOMPARE(role(categories, 0, "actionOverride").toString(), actionOverride);
    QCOMPARE(role(categories, 0, "ruleCount").toLongLong(), qint64(12));
    // QTEST compares with the column of that name in the current data row.
    QTEST(role(categories, 0, "hasOverride").toBool(), "hasOverride");
    QTEST(role(categories, 0, "inForce").toBool(), "inForce");
    QTEST(role(categories, 0, "effectiveAction").toString(), "effectiveAction");
}

// A poll that brings one changed switch redraws that category alone; the
// status arrives every few seconds, so anything more would flicker.
void TestListModels::aSwitchChangesOneCategory()
{
    PolicyCategoryModel categories;
    QAbstractItemModelTester tester(&categories, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QList<PolicyCategory> status{category(QStringLiteral("ads"), true, std::nullopt),
                                       category(QStringLiteral("banking"), false, std::nullopt),
                                       category(QStringLiteral("streaming"), true, std::nullopt)};
    categories.replaceRows(status);
    ModelEvents seen(&categories);
    // The same status again must produce no signal at all, as happens on a poll that brings
    // nothing new.
    categories.replaceRows(status);
    QCOMPARE(seen.take(), QStringList{});

    QList<PolicyCategory> switched = status;
    // banking is off at the server, so turning it on for the user brings it into force, and all
    // three categories then read true.
    switched[1].userOverride = true;
    categories.replaceRows(switched);
    QCOMPARE(seen.take(), QStringList{"change 1-1"});
    QCOMPARE(column(categories, "inForce"), (QStringList{"true", "true", "true"}));
}

void TestListModels::personalRulesAddAndRemoveRows()
{
    PersonalRuleModel rules;
    QAbstractItemModelTester tester(&rules, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Each row is a domain followed by its action.
    rules.replaceRows({{QStringLiteral("a.example"), QStringLiteral("block")},
                       {QStringLiteral("b.example"), QStringLiteral("bypass")}});
    QCOMPARE(column(rules, "domain"), (QStringList{"a.example", "b.example"}));
    QCOMPARE(column(rules, "action"), (QStringList{"block", "bypass"}));

    ModelEvents seen(&rules);
    rules.replaceRows({{QStringLiteral("a.example"), QStringLiteral("block")},
                       {QStringLiteral("b.example"), QStringLiteral("bypass")},
                       {QStringLiteral("c.example"), QStringLiteral("tunnel")}});
    QCOMPARE(seen.take(), QStringList{"insert 2-2"});
    // Without a.example the other two rules are still recognised by the model, so one removal at
    // row 0 is enough and their rows are not rewritten.
    rules.replaceRows({{QStringLiteral("b.example"), QStringLiteral("bypass")},
                       {QStringLiteral("c.example"), QStringLiteral("tunnel")}});
    QCOMPARE(seen.take(), QStringList{"remove 0-0"});
    QCOMPARE(column(rules, "domain"), (QStringList{"b.example", "c.example"}));
}

void TestListModels::speedTestResultsByRole()
{
    SpeedTestResultModel results;
    QAbstractItemModelTester tester(&results, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const SpeedTestResult labelled =
        result(1'700'000'000, QStringLiteral("Frankfurt"), QStringLiteral("de1.example:443"), 48);
    results.replaceRows({labelled, result(1'700'000'100, QString(), QStringLiteral("nl1.example:443"), 0,
                                          QStringLiteral("timed out"))});
    // A server without a label is titled by its address.
    QCOMPARE(column(results, "title"), (QStringList{"Frankfurt", "nl1.example:443"}));
    // Only the title falls back to the address; the label itself stays empty, so a caller can
    // still see that there was none.
    QCOMPARE(column(results, "serverLabel"), (QStringList{"Frankfurt", ""}));
    QCOMPARE(column(results, "serverAddress"), (QStringList{"de1.example:443", "nl1.example:443"}));
    QCOMPARE(column(results, "error"), (QStringList{"", "timed out"}));
    QCOMPARE(role(results, 0, "downloadMbps").toDouble(), 48.0);
    QCOMPARE(role(results, 0, "uploadMbps").toDouble(), 24.0);
    QCOMPARE(role(results, 0, "latencyMs").toDouble(), 31.0);
    QCOMPARE(role(results, 0, "jitterMs").toDouble(), 2.5);
    // The role gives ready text, not a date. The expected text comes from the same function, so
    // the test does not depend on the time zone or locale of the machine.
    QCOMPARE(role(results, 0, "timestamp").toString(), speedTestTimestampText(labelled.timestamp));
    // Guards the comparison above, which would also pass if both texts were empty.
    QVERIFY(!role(results, 0, "timestamp").toString().isEmpty());
}

// A finished run is stored first in the history: the list gains one row at
// the top; the same server measured twice is two rows.
void TestListModels::aNewRunTopsTheHistory()
{
    SpeedTestResultModel history;
    QAbstractItemModelTester tester(&history, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Both runs have the same address and differ in time, 200 and 100. If the address alone were
    // the key, it would appear twice and the update below would be a reset.
    const QList<SpeedTestResult> stored{result(200, QString(), QStringLiteral("a.example:443"), 10),
                                        result(100, QString(), QStringLiteral("a.example:443"), 12)};
    history.replaceRows(stored);
    ModelEvents seen(&history);
    // The new run goes in front of the stored ones, which is the order the history keeps: newest
    // first.
    history.replaceRows(QList<SpeedTestResult>{result(300, QString(), QStringLiteral("b.example:443"), 20)} + stored);
    QCOMPARE(seen.take(), QStringList{"insert 0-0"});
    QCOMPARE(column(history, "downloadMbps"), (QStringList{"20", "10", "12"}));
}

// The rows come from UsageFigures::topNodes, highest first; a reload where
// one server's total grew changes that row and the shares of the others.
void TestListModels::usageByServer()
{
    auto node = [](const QString &id, const QString &host, qint64 down) {
        UsageByNode row;
        row.nodeId = id;
        row.hostname = host;
        row.region = QStringLiteral("eu");
        // Only the downloaded bytes are set, so the total of a row equals this number.
        row.bytesDown = down;
        return row;
    };
    UsageNodeModel usage;
    QAbstractItemModelTester tester(&usage, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The input is in ascending order, 1000 before 4000, so the expected n2, n1 shows that
    // topNodes sorts.
    usage.replaceRows(UsageFigures::topNodes({node(QStringLiteral("n1"), QStringLiteral("de1.example"), 1000),
                                              node(QStringLiteral("n2"), QString(), 4000)}));
    QCOMPARE(column(usage, "nodeId"), (QStringList{"n2", "n1"}));
    // The label joins hostname and region. n2 has no hostname, so its id stands in.
    QCOMPARE(column(usage, "label"), (QStringList{"n2 · eu", "de1.example · eu"}));
    QCOMPARE(column(usage, "bytes"), (QStringList{"4000", "1000"}));
    QCOMPARE(column(usage, "bytesText"),
             (QStringList{UsageFigures::formatBytes(4000), UsageFigures::formatBytes(1000)}));
    // The fraction is measured against the largest row, not the sum: 4000/4000 is 1 and 1000/4000
    // is 0.25. Against the sum of 5000 it would be 0.8 and 0.2.
    QCOMPARE(column(usage, "fraction"), (QStringList{"1", "0.25"}));

    ModelEvents seen(&usage);
    usage.replaceRows(UsageFigures::topNodes({node(QStringLiteral("n1"), QStringLiteral("de1.example"), 2000),
                                              node(QStringLiteral("n2"), QString(), 4000)}));
    // n2 stays the largest with 4000, so its share does not move; n1 goes to 2000/4000, which is
    // 0.5, and is the one row to change.
    QCOMPARE(seen.take(), QStringList{"change 1-1"});
    QCOMPARE(column(usage, "fraction"), (QStringList{"1", "0.5"}));
}

void TestListModels::paymentsByRole()
{
    PaymentRecord card;
    card.id = QStringLiteral("pay_1");
    card.provider = QStringLiteral("card");
    card.amountCents = 1999;
    card.currency = QStringLiteral("usd");
    card.status = QStringLiteral("succeeded");
    card.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    // A copy of the first payment with another id and status, so amount, currency and time cannot
    // tell the two rows apart.
    PaymentRecord refund = card;
    refund.id = QStringLiteral("pay_2");
    refund.status = QStringLiteral("refunded");

    PaymentListModel payments;
    QAbstractItemModelTester tester(&payments, QAbstractItemModelTester::FailureReportingMode::QtTest);
    payments.replaceRows({card, refund});
    QCOMPARE(column(payments, "paymentId"), (QStringList{"pay_1", "pay_2"}));
    QCOMPARE(column(payments, "provider"), (QStringList{"card", "card"}));
    // The amount is passed on as whole cents, not as a formatted price: 1999 stays "1999".
    QCOMPARE(column(payments, "amountCents"), (QStringList{"1999", "1999"}));
    QCOMPARE(column(payments, "currency"), (QStringList{"usd", "usd"}));
    QCOMPARE(column(payments, "status"), (QStringList{"succeeded", "refunded"}));
    QCOMPARE(role(payments, 1, "createdAt").toDateTime(), card.createdAt);

    // The payment's id is kept from the server's answer.
    const QList<PaymentRecord> parsed = PaymentRecord::listFromJson(
        QJsonDocument::fromJson(R"({"payments":[{"id":"pay_9","created_at":"2026-01-01T00:00:00Z"}]})").object());
    // The entry carries nothing but an id and a date, and it must still be kept: first() needs a
    // list that is not empty.
    QCOMPARE(parsed.first().id, QStringLiteral("pay_9"));
}

void TestListModels::referredUsersByRole()
{
    ReferredUser granted;
    granted.email = QStringLiteral("a@example.com");
    granted.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    granted.rewardStatus = QStringLiteral("granted");
    granted.rewardAmount = 7;
    // Stands for a friend of whom only the reward status is known. The missing amount reads as 0
    // and the missing date as invalid in the checks below.
    ReferredUser anonymous;
    anonymous.rewardStatus = QStringLiteral("pending");

    ReferredUserModel invited;
    QAbstractItemModelTester tester(&invited, QAbstractItemModelTester::FailureReportingMode::QtTest);
    invited.replaceRows({granted, anonymous});
    QCOMPARE(column(invited, "email"), (QStringList{"a@example.com", ""}));
    QCOMPARE(column(invited, "rewardStatus"), (QStringList{"granted", "pending"}));
    QCOMPARE(column(invited, "rewardAmount"), (QStringList{"7", "0"}));
    QCOMPARE(role(invited, 0, "createdAt").toDateTime(), *granted.createdAt);
    QVERIFY(!role(invited, 1, "createdAt").toDateTime().isValid());

    // The friend's reward granted: that row changes.
    ModelEvents seen(&invited);
    anonymous.rewardStatus = QStringLiteral("granted");
    invited.replaceRows({granted, anonymous});
    // The second friend has no email, yet the row is still matched to its earlier self, so the new
    // status arrives as a change and not as a removal and an insertion.
    QCOMPARE(seen.take(), QStringList{"change 1-1"});
}

void TestListModels::librariesOfTheLicencesPage()
{
    AboutInfo about;
    const QAbstractItemModel &libraries = *about.libraryModel();
    QAbstractItemModelTester tester(about.libraryModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The model must show the whole static list, so a library added there needs no change in this
    // test.
    QCOMPARE(libraries.rowCount(), AboutInfo::libraries().size());
    QCOMPARE(role(libraries, 0, "name").toString(), QStringLiteral("Qt"));
    // qVersion() is the version of the Qt loaded at run time, so the page must report that one,
    // not the version the program was built with.
    QCOMPARE(role(libraries, 0, "version").toString(), QString::fromLatin1(qVersion()));
    QCOMPARE(role(libraries, 0, "licence").toString(), QStringLiteral("LGPL-3.0-only"));
    // Looked up anywhere in the list, so unlike Qt, which must come first, its position is free.
    QVERIFY(column(libraries, "name").contains(QStringLiteral("QCoro")));
    for (const QString &use : column(libraries, "use"))
        QVERIFY(!use.isEmpty());
}

// Runs the tests under a QCoreApplication, without a display, which is enough because the models
// need no GUI. The application object also provides the event processing that QTRY_VERIFY relies
// on.
QTEST_GUILESS_MAIN(TestListModels)
#include "tst_list_models.moc"
