// SPDX-License-Identifier: MIT
#include "platform/linux/StatusNotifierHostWatch.h"
#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

const QString kConnectionName = QStringLiteral("tray-host-test-bus");
// Serves as the bus name of the watcher and also as the interface name in the property calls and
// the emitted signal, so the calls below pass it twice in different roles.
const QString kWatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

} // namespace

// Runs StatusNotifierHostWatch against a private bus that lives for the whole class, with a mock
// watcher that comes and goes per test. Tests differ in whether the watcher, and its host
// property, are there before or after the watch is built.
class TestTrayHostWatch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void noWatcherMeansNoTray();
    void watcherWithAHostIsFound();
    void watcherThatGainsItsHostLater();
    void watcherArrivingAfterTheStart();
    void watcherLeaving();

private:
    QDBusConnection bus() const { return m_bus.connection(); }
    bool startWatcher();
    void stopWatcher();
    bool setHostRegistered(bool registered) const;

    PrivateBus m_bus{kConnectionName};
    // Declared after m_bus, so it is destroyed first and the process handle does not outlive the
    // bus object.
    std::unique_ptr<QProcess> m_watcher;
};

void TestTrayHostWatch::initTestCase()
{
    const QString busProblem = m_bus.start();
    QVERIFY2(busProblem.isEmpty(), qPrintable(busProblem));
}

void TestTrayHostWatch::cleanupTestCase()
{
    m_bus.stop();
}

// Qt Test calls this after a failed test too, so a watcher left by an early return does not leak
// into the next one. It also runs when no watcher was started, or when watcherLeaving has already
// stopped it.
void TestTrayHostWatch::cleanup()
{
    stopWatcher();
}

// Starts the mock from the template directory named in the environment, which must be set before
// the run. A null process from startMock means failure.
bool TestTrayHostWatch::startWatcher()
{
    const QString templates = qEnvironmentVariable("HALVEX_DBUSMOCK_TEMPLATES");
    m_watcher =
        m_bus.startMock(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("--template"), templates + QStringLiteral("/status_notifier_watcher.py")},
                        QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), kWatcherName);
    return m_watcher != nullptr;
}

void TestTrayHostWatch::stopWatcher()
{
    QVERIFY(m_bus.stopMock(m_watcher, kWatcherName));
}

// Properties.Set takes its value as a D-Bus variant, so the bool is wrapped in QDBusVariant. An
// error reply, or none within 10 seconds, gives false.
bool TestTrayHostWatch::setHostRegistered(bool registered) const
{
    QDBusMessage set = QDBusMessage::createMethodCall(
        kWatcherName, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    set << kWatcherName << QStringLiteral("IsStatusNotifierHostRegistered")
        << QVariant::fromValue(QDBusVariant(registered));
    return bus().call(set, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
}

// Guards the rule that a desktop without a watcher gets no tray icon (and
// so no tray module loaded for nothing).
void TestTrayHostWatch::noWatcherMeansNoTray()
{
    StatusNotifierHostWatch watch(bus());
    QSignalSpy changes(&watch, &StatusNotifierHostWatch::presentChanged);
    // A question to a name nobody owns fails at once; a later start of the
    // watcher still counts, so ask the bus something after it to be sure the
    // failure has been seen.
    QVERIFY(bus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")).value());
    // Lets whatever was queued during the blocking call reach the watch before its state is read.
    QCoreApplication::processEvents();
    QVERIFY(!watch.present());
    QCOMPARE(changes.size(), 0);
}

void TestTrayHostWatch::watcherWithAHostIsFound()
{
    QVERIFY(startWatcher());
    StatusNotifierHostWatch watch(bus());
    // Attached before the event loop runs again, so the one change caused by the watcher's answer
    // is still counted.
    QSignalSpy changes(&watch, &StatusNotifierHostWatch::presentChanged);
    QTRY_VERIFY(watch.present());
    QCOMPARE(changes.size(), 1);
}

// A watcher whose host (the panel) registers after the client asked.
void TestTrayHostWatch::watcherThatGainsItsHostLater()
{
    QVERIFY(startWatcher());
    // Must come before the watch is built, or its first question could be answered with a host
    // present.
    QVERIFY(setHostRegistered(false));
    StatusNotifierHostWatch watch(bus());
    QSignalSpy changes(&watch, &StatusNotifierHostWatch::presentChanged);
    // The answer "no host" is an answer: nothing changes.
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcherName, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kWatcherName << QStringLiteral("IsStatusNotifierHostRegistered");
    QCOMPARE(bus().call(get, QDBus::Block, 10000).arguments().value(0).value<QDBusVariant>().variant().toBool(), false);
    QCoreApplication::processEvents();
    QVERIFY(!watch.present());

    // The property goes first, so it already reads true when the signal arrives.
    QVERIFY(setHostRegistered(true));
    QDBusMessage emitSignal = QDBusMessage::createMethodCall(
        kWatcherName, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"));
    emitSignal << kWatcherName << QStringLiteral("StatusNotifierHostRegistered") << QString() << QVariantList();
    QCOMPARE(bus().call(emitSignal, QDBus::Block, 10000).type(), QDBusMessage::ReplyMessage);
    QTRY_VERIFY(watch.present());
    QCOMPARE(changes.size(), 1);
}

// The client started before the desktop's panel (an autostart at login).
void TestTrayHostWatch::watcherArrivingAfterTheStart()
{
    StatusNotifierHostWatch watch(bus());
    QSignalSpy changes(&watch, &StatusNotifierHostWatch::presentChanged);
    QVERIFY(!watch.present());
    QVERIFY(startWatcher());
    QTRY_VERIFY(watch.present());
    QCOMPARE(changes.size(), 1);
}

void TestTrayHostWatch::watcherLeaving()
{
    QVERIFY(startWatcher());
    StatusNotifierHostWatch watch(bus());
    QTRY_VERIFY(watch.present());
    // Attached only once the host has been found, so the single change counted is the loss.
    QSignalSpy changes(&watch, &StatusNotifierHostWatch::presentChanged);
    stopWatcher();
    QTRY_VERIFY(!watch.present());
    QCOMPARE(changes.size(), 1);
}

QTEST_GUILESS_MAIN(TestTrayHostWatch)
#include "tst_tray_host_watch.moc"
