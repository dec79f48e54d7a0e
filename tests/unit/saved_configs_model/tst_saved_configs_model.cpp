// SPDX-License-Identifier: MIT
// The saved configurations as the list model QML reads: rows and roles,
// the notifications each change sends, and what persists.
#include "services/storage/MemoryPreferencesStore.h"
#include "services/tunnel/SavedConfigList.h"
#include "services/tunnel/SavedConfigsModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
// Drives the saved configurations model over an in-memory preferences store and watches it from
// three sides: the rows and roles it returns, the signals it sends and the values left in the
// store. A test first writes raw preference keys, then calls load, and only then attaches its
// signal spies, so the notifications of loading are not counted with those of the change under
// test. The helpers here build short configurations from a server text and flatten rows or signal
// arguments into lists that compare in one line. A fresh store, model and contract checker are
// made for every test.
TunnelConfig config(const QString &server, const QString &transport = QStringLiteral("tls"))
{
    TunnelConfig c;
    c.server = server;
    c.sni = QStringLiteral("sni.") + server.section(QLatin1Char(':'), 0, 0);
    c.transport = transport;
    return c;
}

// Reads through index and data, the same path a view takes, so a wrong row order or role mapping
// shows up here as well.
QStringList servers(const SavedConfigsModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.index(row).data(SavedConfigsModel::ServerRole).toString());
    return out;
}

// The dataChanged signal carries the first index, the last index and the role list, so the roles
// are argument 2 of the recorded signal.
QList<int> rolesOf(const QSignalSpy &spy, int at)
{
    return spy.at(at).at(2).value<QList<int>>();
}
} // namespace

class TestSavedConfigsModel : public QObject {
    Q_OBJECT

    std::unique_ptr<MemoryPreferencesStore> m_prefs;
    // The model works on the store it was built with: later tests read its writes back through
    // m_prefs. The store must therefore outlive it.
    std::unique_ptr<SavedConfigsModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;

    // Writes the list in the stored format directly, without the model, so a test controls what
    // load finds. It has no effect on rows already loaded.
    void store(const QList<TunnelConfig> &list)
    {
        m_prefs->setString(QStringLiteral("saved_configs"), QString::fromUtf8(SavedConfigList::write(list)));
    }

private slots:
    // Qt Test calls init before each test function and cleanup after it, so no rows, selection or
    // keys leak from one case to the next.
    void init()
    {
        m_prefs = std::make_unique<MemoryPreferencesStore>();
        m_model = std::make_unique<SavedConfigsModel>(*m_prefs);
        // Qt's own checks of the model's contract run on every change.
        m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get(),
                                                              QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    void cleanup()
    {
        // Taken down in reverse order of creation: the tester watches the model and the model uses
        // the store, so neither may lose what it depends on while still alive.
        m_tester.reset();
        m_model.reset();
        m_prefs.reset();
    }

    void rolesCarryEachRow()
    {
        store({config("a.example:443"), config("b.example:8443", "quic"), config("c.example:443")});
        // Favourite and managed marks are kept outside the list, in separate keys that name
        // configurations by their server text.
        m_prefs->setStringList(QStringLiteral("favorite_configs"), {QStringLiteral("c.example:443")});
        m_prefs->setStringList(QStringLiteral("managed_config_keys"), {QStringLiteral("b.example:8443")});
        m_prefs->setInt(QStringLiteral("active_config_index"), 0);
        m_model->load();

        // Stored order is a, b, c. The favourite c moves to the front and the others keep their
        // order, giving c, a, b.
        QCOMPARE(servers(*m_model), (QStringList{"c.example:443", "a.example:443", "b.example:8443"}));
        const QHash<int, QByteArray> names = m_model->roleNames();
        QCOMPARE(names.value(SavedConfigsModel::ServerRole), QByteArray("server"));
        QCOMPARE(names.value(SavedConfigsModel::LatencyRole), QByteArray("latency"));
        QCOMPARE(names.value(SavedConfigsModel::ActiveRole), QByteArray("active"));

        // The stored selection (a, first before sorting) moved with it.
        QCOMPARE(m_model->activeIndex(), 1);
        const QModelIndex b = m_model->index(2);
        QCOMPARE(b.data(SavedConfigsModel::TransportRole).toString(), QStringLiteral("quic"));
        QCOMPARE(b.data(SavedConfigsModel::SniRole).toString(), QStringLiteral("sni.b.example"));
        // A configuration built from only server, SNI and transport shows its server text as
        // label.
        QCOMPARE(b.data(SavedConfigsModel::LabelRole).toString(), QStringLiteral("b.example:8443"));
        QVERIFY(b.data(SavedConfigsModel::ManagedRole).toBool());
        QVERIFY(!b.data(SavedConfigsModel::FavouriteRole).toBool());
        QVERIFY(!b.data(SavedConfigsModel::ActiveRole).toBool());
        QVERIFY(m_model->index(0).data(SavedConfigsModel::FavouriteRole).toBool());
        QVERIFY(m_model->index(1).data(SavedConfigsModel::ActiveRole).toBool());
        // An unmeasured server has an invalid variant for latency, not 0 or -1, so QML can tell
        // "not yet" from "failed".
        QVERIFY(!m_model->index(0).data(SavedConfigsModel::LatencyRole).isValid());
        QVERIFY(m_model->hasActive());
        QCOMPARE(m_model->activeServer(), QStringLiteral("a.example:443"));
        QCOMPARE(m_model->activeSni(), QStringLiteral("sni.a.example"));
    }

    void selectNotifiesTheTwoRowsItChanges()
    {
        store({config("a:1"), config("b:2"), config("c:3")});
        m_model->load();
        // With no stored index, loading a filled list selects row 0; that is the row the first
        // signal below refers to.
        QSignalSpy rows(m_model.get(), &QAbstractItemModel::dataChanged);
        QSignalSpy changed(m_model.get(), &SavedConfigsModel::changed);

        m_model->select(2);
        // One signal for the row that lost the selection and one for the row that gained it, in
        // that order, instead of one range that would also redraw row 1.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).at(0).toModelIndex().row(), 0);
        QCOMPARE(rows.at(1).at(0).toModelIndex().row(), 2);
        QCOMPARE(rolesOf(rows, 0), QList<int>{SavedConfigsModel::ActiveRole});
        QCOMPARE(changed.size(), 1);
        // The selection is written to the store at once, without a separate save call.
        QCOMPARE(m_prefs->integer(QStringLiteral("active_config_index")), std::optional<qint64>(2));
        QVERIFY(m_model->index(2).data(SavedConfigsModel::ActiveRole).toBool());

        // One past the last row and below the first: both are ignored without a signal, and the
        // earlier selection stays.
        m_model->select(3);
        m_model->select(-1);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(m_model->activeIndex(), 2);
    }

    void latencyNotifiesItsRowOnly()
    {
        store({config("a:1"), config("b:2")});
        m_model->load();
        QSignalSpy rows(m_model.get(), &QAbstractItemModel::dataChanged);

        // The caller passes the row together with the server it pinged, since rows can move while
        // a ping is under way; the value is taken only if both still agree.
        m_model->setLatency(1, QStringLiteral("b:2"), 42);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).at(0).toModelIndex().row(), 1);
        QCOMPARE(rolesOf(rows, 0), QList<int>{SavedConfigsModel::LatencyRole});
        QCOMPARE(m_model->index(1).data(SavedConfigsModel::LatencyRole), QVariant(42));

        // A ping of a server that is no longer at that row is dropped.
        m_model->setLatency(0, QStringLiteral("b:2"), 7);
        QCOMPARE(rows.size(), 1);
        QVERIFY(!m_model->index(0).data(SavedConfigsModel::LatencyRole).isValid());
        QVERIFY(!m_model->activeLatency().isValid());
        // A failed ping is stored as -1 and is a valid value, unlike the invalid variant checked
        // just before. Row 0 is the active one, so it also shows as activeLatency.
        m_model->setLatency(0, QStringLiteral("a:1"), -1);
        QCOMPARE(m_model->activeLatency(), QVariant(-1));
    }

    void addInsertsAtTheEndAndSelectsTheFirst()
    {
        m_model->load();
        // An empty list has no selection, which is written as -1.
        QCOMPARE(m_model->activeIndex(), -1);
        QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);

        m_model->add(config("a:1"));
        m_model->add(config("b:2"));
        QCOMPARE(inserted.size(), 2);
        // Argument 1 of rowsInserted is the first new row: the second add lands at row 1, behind
        // the first.
        QCOMPARE(inserted.at(1).at(1).toInt(), 1);
        // Adding must not reset the model, since a reset makes views drop their scroll position
        // and delegates.
        QCOMPARE(reset.size(), 0);
        QCOMPARE(m_model->count(), 2);
        QCOMPARE(m_model->activeIndex(), 0);
        // Parsed back from the raw text, which shows that add has persisted both entries and in
        // order.
        const SavedConfigList::ReadResult saved =
            SavedConfigList::read(m_prefs->string(QStringLiteral("saved_configs")).value_or(QString()));
        QCOMPARE(saved.configs.size(), 2);
        QCOMPARE(saved.configs.at(1).server, QStringLiteral("b:2"));
    }

    void syncReplacesTheRowsAndFollowsTheSelection()
    {
        store({config("mine:1"), config("old:2"), config("kept:3")});
        // Only old and kept are managed, so only they are open to replacement; "mine:1" belongs to
        // the user and has to survive.
        m_prefs->setStringList(QStringLiteral("managed_config_keys"), {"old:2", "kept:3"});
        m_prefs->setInt(QStringLiteral("active_config_index"), 2);
        m_model->load();
        m_model->setLatency(2, QStringLiteral("kept:3"), 30);
        QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);

        // The fresh managed set drops old, updates kept and brings new. Selection and latency
        // follow the server text, not the row: kept moves from row 2 to row 1, takes the new
        // transport, and still has its 30 ms and the selection.
        m_model->syncManaged({config("new:4"), config("kept:3", "quic")});
        // The whole exchange is a single reset, so views see the old list or the new one and no
        // state between.
        QCOMPARE(reset.size(), 1);
        QCOMPARE(servers(*m_model), (QStringList{"mine:1", "kept:3", "new:4"}));
        QCOMPARE(m_model->activeServer(), QStringLiteral("kept:3"));
        QCOMPARE(m_model->activeTransport(), QStringLiteral("quic"));
        QCOMPARE(m_model->activeLatency(), QVariant(30));
        QVERIFY(m_model->index(2).data(SavedConfigsModel::ManagedRole).toBool());
        QVERIFY(!m_model->index(0).data(SavedConfigsModel::ManagedRole).toBool());
    }

    void resetEmptiesTheListAndTheStore()
    {
        store({config("a:1")});
        m_prefs->setStringList(QStringLiteral("favorite_configs"), {"a:1"});
        m_model->load();
        QCOMPARE(m_model->rowCount(), 1);
        m_model->reset();
        QCOMPARE(m_model->rowCount(), 0);
        QVERIFY(!m_model->hasActive());
        QCOMPARE(m_model->activeServer(), QString());
        // The keys must be gone, not merely hold empty values. The key is passed as the message,
        // so a failure names the one left behind.
        for (const char *key : {"saved_configs", "active_config_index", "favorite_configs", "managed_config_keys"})
            QVERIFY2(!m_prefs->contains(QString::fromLatin1(key)), key);
    }

    // The DNS the list carried before it was a setting comes from the
    // configuration that was first as stored, not first after sorting.
    void loadGivesTheStoredFirstDnsBeforeSorting()
    {
        TunnelConfig first = config("a:1");
        first.dnsUpstream = QStringLiteral("9.9.9.9:53");
        TunnelConfig favourite = config("b:2");
        favourite.dnsUpstream = QStringLiteral("8.8.8.8:53");
        store({first, favourite});
        m_prefs->setStringList(QStringLiteral("favorite_configs"), {"b:2"});
        // A stored -1 means that nothing is selected, and load keeps it; a missing key would have
        // selected row 0.
        m_prefs->setInt(QStringLiteral("active_config_index"), -1);
        QCOMPARE(m_model->load(), QStringLiteral("9.9.9.9:53"));
        QCOMPARE(servers(*m_model), (QStringList{"b:2", "a:1"}));
        QCOMPARE(m_model->activeIndex(), -1);
    }
};

QTEST_GUILESS_MAIN(TestSavedConfigsModel)
#include "tst_saved_configs_model.moc"
