// SPDX-License-Identifier: MIT
// The tunnel's transition table, every state against every event, and the
// typed error the failed transitions carry.
#include "services/tunnel/TunnelError.h"
#include "services/tunnel/TunnelStateMachine.h"

#include <QMetaEnum>
#include <QTest>

#include <optional>

using S = TunnelState;
using E = TunnelEvent;

Q_DECLARE_METATYPE(std::optional<TunnelState>)

namespace {
// Walks a machine to `target` through events the tunnel really sees, so a
// test starts from each state the way the holder reaches it.
TunnelStateMachine machineIn(TunnelState target)
{
    TunnelStateMachine m;
    switch (target) {
    case S::Disconnected:
        break;
    case S::Connecting:
        m.fire(E::ConnectStarted);
        break;
    case S::Connected:
        m.fire(E::ConnectStarted), m.fire(E::StartSucceeded);
        break;
    case S::Disconnecting:
        m.fire(E::ConnectStarted), m.fire(E::DisconnectStarted);
        break;
    case S::Error:
        m.fire(E::NoServerSelected);
        break;
    }
    return m;
}

QString stateName(TunnelState s)
{
    return QString::fromLatin1(QMetaEnum::fromType<TunnelState>().valueToKey(static_cast<int>(s)));
}
} // namespace

class TestTunnelStateMachine : public QObject {
    Q_OBJECT

private slots:
    void table_data();
    void table();
    void startsDisconnected();
    void refusedEventLeavesTheState();
    void connectAndDisconnectPath();
    void errorCodes_data();
    void errorCodes();
    void noErrorIsUnset();
};

// Written out from the states the holder allows, one row per event: the
// next state from disconnected, connecting, connected, disconnecting and
// error in that order, "-" where the event is refused.
void TestTunnelStateMachine::table_data()
{
    QTest::addColumn<TunnelState>("from");
    QTest::addColumn<TunnelEvent>("event");
    QTest::addColumn<std::optional<TunnelState>>("expected");

    const std::optional<S> no;
    struct Row {
        E event;
        std::optional<S> next[5];
    };
    const Row rows[] = {
        {E::NoServerSelected, {S::Error, S::Error, S::Error, S::Error, S::Error}},
        {E::ConnectStarted, {S::Connecting, no, no, no, S::Connecting}},
        {E::CoreUnavailable, {S::Error, no, no, no, S::Error}},
        {E::AuthenticationRefused, {no, S::Error, S::Error, no, no}},
        {E::StartSucceeded, {no, S::Connected, S::Connected, no, no}},
        {E::StartFailed, {no, S::Error, S::Error, no, no}},
        {E::SampleReconnecting, {no, S::Connecting, S::Connecting, no, S::Connecting}},
        {E::SampleConnected, {no, S::Connected, S::Connected, no, S::Connected}},
        {E::DisconnectStarted, {no, S::Disconnecting, S::Disconnecting, S::Disconnecting, S::Disconnecting}},
        {E::StopFinished, {no, no, no, S::Disconnected, no}},
    };
    const S states[] = {S::Disconnected, S::Connecting, S::Connected, S::Disconnecting, S::Error};
    for (const Row &row : rows) {
        for (int i = 0; i < 5; ++i) {
            QTest::addRow("%s %s", qPrintable(stateName(states[i])),
                          qPrintable(TunnelStateMachine::eventText(row.event)))
                << states[i] << row.event << row.next[i];
        }
    }
}

void TestTunnelStateMachine::table()
{
    QFETCH(TunnelState, from);
    QFETCH(TunnelEvent, event);
    QFETCH(std::optional<TunnelState>, expected);

    QCOMPARE(TunnelStateMachine::next(from, event), expected);

    TunnelStateMachine m = machineIn(from);
    QCOMPARE(m.state(), from);
    QCOMPARE(m.accepts(event), expected.has_value());
    QCOMPARE(m.fire(event), expected.has_value());
    QCOMPARE(m.state(), expected.value_or(from));
}

void TestTunnelStateMachine::startsDisconnected()
{
    const TunnelStateMachine m;
    QCOMPARE(m.state(), S::Disconnected);
    QVERIFY(!m.isUp());
}

// A start that succeeds after a disconnect went ahead must not bring the
// tunnel back: the holder relies on the refusal.
void TestTunnelStateMachine::refusedEventLeavesTheState()
{
    TunnelStateMachine m = machineIn(S::Connecting);
    QVERIFY(m.fire(E::DisconnectStarted));
    QVERIFY(!m.fire(E::StartSucceeded));
    QCOMPARE(m.state(), S::Disconnecting);
    QVERIFY(m.fire(E::StopFinished));
    QVERIFY(!m.fire(E::StartSucceeded));
    QVERIFY(!m.fire(E::SampleConnected));
    QCOMPARE(m.state(), S::Disconnected);
}

void TestTunnelStateMachine::connectAndDisconnectPath()
{
    TunnelStateMachine m;
    QVERIFY(m.fire(E::ConnectStarted));
    QVERIFY(m.isUp());
    QVERIFY(m.fire(E::StartSucceeded));
    QVERIFY(m.is(S::Connected));
    QVERIFY(m.fire(E::SampleReconnecting));
    QVERIFY(m.is(S::Connecting));
    QVERIFY(m.isUp());
    QVERIFY(m.fire(E::SampleConnected));
    QVERIFY(m.fire(E::DisconnectStarted));
    QVERIFY(!m.isUp());
    QVERIFY(m.fire(E::StopFinished));
    QVERIFY(m.is(S::Disconnected));
    QVERIFY(!m.fire(E::DisconnectStarted));
}

void TestTunnelStateMachine::errorCodes_data()
{
    QTest::addColumn<TunnelError>("error");
    QTest::addColumn<TunnelErrorCode>("code");
    QTest::addColumn<QString>("text");

    QTest::addRow("no server") << TunnelError::noServerSelected() << TunnelErrorCode::NoServerSelected
                               << QStringLiteral("No server selected");
    QTest::addRow("core unavailable") << TunnelError::coreUnavailable() << TunnelErrorCode::CoreUnavailable
                                      << QStringLiteral("core_unavailable");
    QTest::addRow("authentication") << TunnelError::biometricRequiredCanceled()
                                    << TunnelErrorCode::BiometricRequiredCanceled
                                    << QStringLiteral("biometric_required_canceled");
    QTest::addRow("core's permission code")
        << TunnelError::fromCoreAnswer(QStringLiteral("no_network_permission")) << TunnelErrorCode::NoNetworkPermission
        << QStringLiteral("no_network_permission");
    QTest::addRow("core's sentence") << TunnelError::fromCoreAnswer(QStringLiteral("handshake failed"))
                                     << TunnelErrorCode::CoreRejected << QStringLiteral("handshake failed");
    // Only the exact code is one: a sentence naming it is the core's text.
    QTest::addRow("code inside a sentence")
        << TunnelError::fromCoreAnswer(QStringLiteral("no_network_permission: denied")) << TunnelErrorCode::CoreRejected
        << QStringLiteral("no_network_permission: denied");
    QTest::addRow("time-out") << TunnelError::startTimedOut(QStringLiteral("startTunnel"), 20)
                              << TunnelErrorCode::StartTimedOut
                              << QStringLiteral("TIMEOUT: startTunnel did not return in 20s");
    QTest::addRow("call failed") << TunnelError::startFailed(QStringLiteral("worker gone"))
                                 << TunnelErrorCode::StartFailed << QStringLiteral("EXCEPTION: worker gone");
    QTest::addRow("autostart") << TunnelError::autostartRejected(QStringLiteral("access denied"))
                               << TunnelErrorCode::AutostartRejected << QStringLiteral("access denied");
}

void TestTunnelStateMachine::errorCodes()
{
    QFETCH(TunnelError, error);
    QFETCH(TunnelErrorCode, code);
    QFETCH(QString, text);
    QCOMPARE(error.code(), code);
    QCOMPARE(error.text(), text);
    QVERIFY(error.isSet());
    // What QML reads: the gadget's own properties.
    const QMetaObject &meta = TunnelError::staticMetaObject;
    const QVariant readCode = meta.property(meta.indexOfProperty("code")).readOnGadget(&error);
    QCOMPARE(readCode.toInt(), static_cast<int>(code));
    QCOMPARE(meta.property(meta.indexOfProperty("text")).readOnGadget(&error).toString(), text);
}

void TestTunnelStateMachine::noErrorIsUnset()
{
    const TunnelError none;
    QCOMPARE(none.code(), TunnelErrorCode::None);
    QVERIFY(none.text().isEmpty());
    QVERIFY(!none.isSet());
    QVERIFY(none != TunnelError::noServerSelected());
}

QTEST_GUILESS_MAIN(TestTunnelStateMachine)
#include "tst_tunnel_state_machine.moc"
