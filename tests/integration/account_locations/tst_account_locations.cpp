// SPDX-License-Identifier: MIT
// AccountLocations, the locations part of the account holder, on its own
// against the account server emulator: a catalogue fetch answered after a
// sign-out's reset is handed to its caller but not kept, and the place the
// user chose is stored, announced and read back.
#include "services/account/AccountLocations.h"

#include "services/account/AccountServer.h"
#include "services/storage/MemoryPreferencesStore.h"
#include "support/AccountEmulatorFixture.h"
#include "support/AwaitTask.h"
#include "support/StubHostPlatform.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString LocationsPath = QStringLiteral("/api/v1/locations");

// The part with the two things it stands on: the preferences and the server.
struct Places {
    explicit Places(const QString &baseUrl) : host(folder.path())
    {
        settings.defaultBaseUrl = baseUrl;
        server.settle();
    }

    QTemporaryDir folder;
    MemoryPreferencesStore preferences;
    StubHostPlatform host;
    AccountProviderSettings settings;
    AccountServer server{preferences, host, &QDateTime::currentDateTime, settings};
    AccountLocations locations{preferences, server};
};

} // namespace

class TestAccountLocations : public QObject, protected AccountEmulatorFixture {
    Q_OBJECT

public:
    TestAccountLocations() : AccountEmulatorFixture(QStringLiteral("places")) { }

private slots:
    void initTestCase() { startEmulator(); }
    void init() { resetEmulator(); }

    // The server holds the catalogue until the part has been reset; the
    // late answer still reaches the caller that asked, but the part stays
    // without a catalogue and says nothing. The next call fetches anew.
    void lateCatalogueAfterResetIsNotKept()
    {
        Places p(m_server.apiBaseUrl());
        QSignalSpy changed(&p.locations, &AccountLocations::changed);
        m_server.resetCounters();
        m_server.delay(LocationsPath, 1000, 1);
        QCoro::Task<QList<LocationCountry>> late = p.locations.ensure();
        QTRY_COMPARE(m_server.requestCount(LocationsPath), 1);
        p.locations.reset();

        QVERIFY(!AwaitTask::run(std::move(late)).isEmpty());
        QVERIFY(!p.locations.catalogue());
        QCOMPARE(changed.count(), 0);

        const QList<LocationCountry> fresh = AwaitTask::run(p.locations.ensure());
        QCOMPARE(m_server.requestCount(LocationsPath), 2);
        QCOMPARE(p.locations.catalogue(), std::optional<QList<LocationCountry>>(fresh));
        QCOMPARE(changed.count(), 1);
    }

    // stored: the preference as written, "-" for none; country: what the
    // part reads back (empty: Auto).
    void storedChoice_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("country");
        QTest::addRow("none") << "-"
                              << "";
        QTest::addRow("a country") << R"({"country":"DE"})"
                                   << "DE";
        QTest::addRow("not JSON") << "{country"
                                  << "";
        QTest::addRow("not an object") << "[1,2]"
                                       << "";
    }

    void storedChoice()
    {
        QFETCH(QString, stored);
        QFETCH(QString, country);
        Places p(m_server.apiBaseUrl());
        if (stored != QLatin1String("-"))
            p.preferences.setString(AccountLocations::LocationSelectionKey, stored);
        p.locations.readSelection();
        QCOMPARE(p.locations.selection().country.value_or(QString()), country);
    }

    // A new choice is stored and announced; Auto removes the stored one.
    void choiceIsStoredAndAnnounced()
    {
        Places p(m_server.apiBaseUrl());
        QSignalSpy changed(&p.locations, &AccountLocations::changed);
        LocationSelection germany;
        germany.country = QStringLiteral("DE");
        p.locations.setSelection(germany);
        QCOMPARE(changed.count(), 1);
        QVERIFY(p.preferences.contains(AccountLocations::LocationSelectionKey));

        Places reread(m_server.apiBaseUrl());
        reread.preferences.setString(AccountLocations::LocationSelectionKey,
                                     *p.preferences.string(AccountLocations::LocationSelectionKey));
        reread.locations.readSelection();
        QCOMPARE(reread.locations.selection().country, std::optional<QString>(QStringLiteral("DE")));

        p.locations.setSelection(LocationSelection());
        QCOMPARE(changed.count(), 2);
        QVERIFY(!p.preferences.contains(AccountLocations::LocationSelectionKey));
    }
};

QTEST_GUILESS_MAIN(TestAccountLocations)
#include "tst_account_locations.moc"
