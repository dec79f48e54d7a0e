// SPDX-License-Identifier: MIT
#include "platform/linux/DesktopColorScheme.h"
#include "platform/linux/GraphicsHardware.h"
#include "platform/linux/LinuxHostPlatform.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

using Brightness = HostPlatform::Brightness;
Q_DECLARE_METATYPE(HostPlatform::Brightness)

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

} // namespace

// The portal's Settings interface as the desktop serves it: Read() answers
// the colour scheme wrapped in two variants, as real portals do.
class FakePortalSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    std::atomic<uint> scheme{0};
    std::atomic<bool> silent{false};
    std::atomic<int> reads{0};

public slots:
    QDBusVariant Read(const QString &nameSpace, const QString &key)
    {
        ++reads;
        if (silent) {
            setDelayedReply(true); // and never answer
            return {};
        }
        if (nameSpace != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme")) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such setting"));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(uint(scheme))));
    }
};

// Serves FakePortalSettings on its own connection and thread, so the code
// under test talks to it through the bus daemon like to a real portal.
class FakePortal : public QThread {
    Q_OBJECT
public:
    explicit FakePortal(QString address) : m_address(std::move(address)) { }

    FakePortalSettings settings;

    void startServing()
    {
        settings.moveToThread(this);
        start();
        m_ready.acquire();
    }

    // Claims or gives up the portal's well-known name.
    void setPresent(bool present)
    {
        QMetaObject::invokeMethod(
            m_worker,
            [this, present] {
                QDBusConnection bus = QDBusConnection(kConnectionName);
                if (present)
                    bus.registerService(kPortalService);
                else
                    bus.unregisterService(kPortalService);
            },
            Qt::BlockingQueuedConnection);
    }

    void announce(uint scheme)
    {
        QMetaObject::invokeMethod(
            m_worker,
            [scheme] {
                QDBusMessage signal =
                    QDBusMessage::createSignal(kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"));
                signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
                       << QVariant::fromValue(QDBusVariant(scheme));
                QDBusConnection(kConnectionName).send(signal);
            },
            Qt::BlockingQueuedConnection);
    }

    void stop()
    {
        quit();
        wait();
    }

protected:
    void run() override
    {
        QObject worker;
        m_worker = &worker;
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, kConnectionName);
        bus.registerObject(kPortalPath, &settings, QDBusConnection::ExportAllSlots);
        m_ready.release();
        exec();
        bus.unregisterObject(kPortalPath);
        QDBusConnection::disconnectFromBus(kConnectionName);
        settings.moveToThread(QCoreApplication::instance()->thread());
    }

private:
    static inline const QString kConnectionName = QStringLiteral("fake-portal");
    QString m_address;
    QObject *m_worker = nullptr;
    QSemaphore m_ready;
};

class TestThemeDesktopScheme : public QObject {
    Q_OBJECT

private:
    QProcess m_busDaemon;
    QTemporaryDir m_config;
    QTemporaryDir m_emptyPath;
    QByteArray m_path;
    std::unique_ptr<FakePortal> m_portal;

    // The GNOME setting as gsettings reads it from its key file; an empty
    // value leaves the key at its default.
    void setGnome(const QString &value)
    {
        const QString dir = m_config.path() + QStringLiteral("/glib-2.0/settings");
        QDir().mkpath(dir);
        QFile keyfile(dir + QStringLiteral("/keyfile"));
        QVERIFY(keyfile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (!value.isEmpty())
            keyfile.write(QStringLiteral("[org/gnome/desktop/interface]\ncolor-scheme='%1'\n").arg(value).toUtf8());
    }

    void setGsettingsInstalled(bool installed)
    {
        qputenv("PATH", installed ? m_path : m_emptyPath.path().toLocal8Bit());
    }

    // Puts a gsettings in front of the real one that notes each call's
    // command in the returned file.
    QString countGsettingsCalls()
    {
        const QString wrapperDir = m_config.path() + QStringLiteral("/bin");
        QDir().mkpath(wrapperDir);
        const QString log = m_config.path() + QStringLiteral("/gsettings-calls");
        QFile::remove(log);
        const QString real = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
        QFile wrapper(wrapperDir + QStringLiteral("/gsettings"));
        if (!wrapper.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        wrapper.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\nexec '%2' \"$@\"\n").arg(log, real).toUtf8());
        wrapper.close();
        wrapper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", wrapperDir.toLocal8Bit() + ':' + m_path);
        return log;
    }

    static QStringList callsIn(const QString &log)
    {
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Sets the scene: portal present/absent/silent with a value, GNOME value.
    void arrange(const QString &portal, uint scheme, const QString &gnome)
    {
        m_portal->settings.scheme = scheme;
        m_portal->settings.silent = portal == QLatin1String("silent");
        m_portal->setPresent(portal != QLatin1String("absent"));
        setGsettingsInstalled(gnome != QLatin1String("missing"));
        setGnome(gnome == QLatin1String("missing") ? QString() : gnome);
    }

private slots:
    void initTestCase()
    {
        // A private session bus: the test owns whatever answers on it.
        m_busDaemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                          QStringLiteral("--print-address=1")});
        QVERIFY2(m_busDaemon.waitForStarted(5000), "dbus-daemon is needed (package dbus)");
        QVERIFY(m_busDaemon.waitForReadyRead(5000));
        const QByteArray address = m_busDaemon.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QVERIFY(QDBusConnection::sessionBus().isConnected());

        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        qputenv("GSETTINGS_BACKEND", "keyfile");
        m_path = qgetenv("PATH");

        m_portal = std::make_unique<FakePortal>(QString::fromLatin1(address));
        m_portal->startServing();
    }

    void cleanupTestCase()
    {
        qputenv("PATH", m_path);
        m_portal->stop();
        m_busDaemon.terminate();
        m_busDaemon.waitForFinished(5000);
    }

    void cleanup() { qputenv("PATH", m_path); }

    void firstRead_data()
    {
        QTest::addColumn<QString>("portal");
        QTest::addColumn<uint>("scheme");
        QTest::addColumn<QString>("gnome");
        QTest::addColumn<Brightness>("expected");
        QTest::addColumn<QString>("asked");
        struct Row {
            const char *name;
            const char *portal;
            uint scheme;
            const char *gnome;
            Brightness expected;
        };
        // The portal's answer wins over the GNOME setting.
        const Row rows[] = {
            {"portal dark", "present", 1, "prefer-light", Brightness::Dark},
            {"portal light", "present", 2, "prefer-dark", Brightness::Light},
            {"portal no preference", "present", 0, "prefer-dark", Brightness::Unknown},
            {"portal odd value", "present", 7, "prefer-dark", Brightness::Unknown},
            {"no portal, gnome dark", "absent", 0, "prefer-dark", Brightness::Dark},
            {"no portal, gnome light", "absent", 0, "prefer-light", Brightness::Light},
            {"no portal, gnome default", "absent", 0, "", Brightness::Unknown},
            {"silent portal times out to gnome", "silent", 1, "prefer-dark", Brightness::Dark},
            {"neither answers", "absent", 0, "missing", Brightness::Unknown},
        };
        // Asked by the first read itself; prepared just before it (the read
        // finishes what is on its way); prepared long before (the answer is
        // in when the read comes).
        for (const char *asked : {"at the read", "just before", "ahead"}) {
            for (const Row &row : rows) {
                QTest::addRow("%s, asked %s", row.name, asked)
                    << QString::fromLatin1(row.portal) << row.scheme << QString::fromLatin1(row.gnome) << row.expected
                    << QString::fromLatin1(asked);
            }
        }
    }

    void firstRead()
    {
        QFETCH(QString, portal);
        QFETCH(uint, scheme);
        QFETCH(QString, gnome);
        QFETCH(Brightness, expected);
        QFETCH(QString, asked);
        arrange(portal, scheme, gnome);
        const int readsBefore = m_portal->settings.reads;
        DesktopColorScheme reader;
        if (asked != QLatin1String("at the read"))
            reader.prepare();
        if (asked == QLatin1String("ahead")) {
            QTRY_VERIFY(reader.answered());
            QCOMPARE(reader.lastKnown(), expected);
        }
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(reader.brightness(), expected);
        // Short time-outs keep the UI thread free even when nothing answers.
        QVERIFY2(clock.elapsed() < DesktopColorScheme::kPortalTimeoutMs + DesktopColorScheme::kGnomeTimeoutMs + 500,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY(reader.answered());
        // One question to the portal, however the first read came about.
        QCOMPARE(m_portal->settings.reads.load(), readsBefore + (portal == QLatin1String("absent") ? 0 : 1));
    }

    // A client left running reads the scheme every few seconds all day:
    // after the first read, a read asks the portal nothing.
    void laterReadsAskNobody()
    {
        arrange(QStringLiteral("present"), 1, QString());
        DesktopColorScheme reader;
        QCOMPARE(reader.brightness(), Brightness::Dark);
        const int asked = m_portal->settings.reads;
        for (int i = 0; i < 20; ++i)
            QCOMPARE(reader.brightness(), Brightness::Dark);
        QTest::qWait(100);
        QCOMPARE(m_portal->settings.reads.load(), asked);
    }

    // Without a portal, one gsettings process follows the GNOME setting for
    // as long as the reader lives; reads start no process of their own.
    void gnomeSettingIsFollowedByOneProcess()
    {
        arrange(QStringLiteral("absent"), 0, QStringLiteral("prefer-light"));
        const QString calls = countGsettingsCalls();
        DesktopColorScheme reader;
        QCOMPARE(reader.brightness(), Brightness::Light);
        QTRY_COMPARE(callsIn(calls), (QStringList{QStringLiteral("get"), QStringLiteral("monitor")}));

        setGnome(QStringLiteral("prefer-dark"));
        QTRY_COMPARE(reader.lastKnown(), Brightness::Dark);
        setGnome(QString());
        QTRY_COMPARE(reader.lastKnown(), Brightness::Unknown);
        setGnome(QStringLiteral("prefer-light"));
        QTRY_COMPARE(reader.lastKnown(), Brightness::Light);

        for (int i = 0; i < 20; ++i)
            QCOMPARE(reader.brightness(), Brightness::Light);
        QCOMPARE(callsIn(calls).size(), 2);
    }

    // The portal going away hands over to the GNOME setting; the portal
    // coming back takes over again.
    void portalLeavingAndReturning()
    {
        arrange(QStringLiteral("present"), 1, QStringLiteral("prefer-light"));
        DesktopColorScheme reader;
        QCOMPARE(reader.brightness(), Brightness::Dark);

        m_portal->setPresent(false);
        QTRY_COMPARE(reader.lastKnown(), Brightness::Light);
        setGnome(QStringLiteral("prefer-dark"));
        QTRY_COMPARE(reader.lastKnown(), Brightness::Dark);

        m_portal->settings.scheme = 2;
        m_portal->setPresent(true);
        QTRY_COMPARE(reader.lastKnown(), Brightness::Light);
        // Whatever GNOME says now no longer counts.
        setGnome(QStringLiteral("prefer-dark"));
        QTest::qWait(200);
        QCOMPARE(reader.brightness(), Brightness::Light);
    }

    // No portal and no gsettings: nothing is known, and nothing hangs.
    void portalLeavingWithoutGsettings()
    {
        arrange(QStringLiteral("present"), 2, QStringLiteral("prefer-dark"));
        DesktopColorScheme reader;
        QCOMPARE(reader.brightness(), Brightness::Light);
        setGsettingsInstalled(false);
        m_portal->setPresent(false);
        QTRY_COMPARE(reader.lastKnown(), Brightness::Unknown);
    }

    // A change the portal announces is taken without asking.
    void announcedChangeIsTaken()
    {
        arrange(QStringLiteral("present"), 2, QString());
        DesktopColorScheme reader;
        QCOMPARE(reader.brightness(), Brightness::Light);
        m_portal->announce(1);
        QTRY_COMPARE(reader.lastKnown(), Brightness::Dark);
    }

    // A portal that is slow to answer the start-up question but announces
    // its setting meanwhile: the announcement is the answer, and the late
    // time-out of the question changes nothing.
    void announcementBeforeTheFirstAnswerIsTaken()
    {
        arrange(QStringLiteral("silent"), 0, QStringLiteral("prefer-light"));
        DesktopColorScheme reader;
        reader.prepare();
        QTRY_COMPARE(m_portal->settings.reads.load() > 0, true);
        m_portal->announce(1);
        QTRY_VERIFY(reader.answered());
        QCOMPARE(reader.brightness(), Brightness::Dark);
        QTest::qWait(DesktopColorScheme::kPortalTimeoutMs + 100);
        QCOMPARE(reader.brightness(), Brightness::Dark);
    }

    // The product's Linux host answers through the same reader.
    void linuxHostReadsPortal()
    {
        arrange(QStringLiteral("present"), 1, QString());
        LinuxHostPlatform host;
        QCOMPARE(host.systemBrightness(), Brightness::Dark);
    }

    // Which machines draw the window with the software scene graph.
    void graphicsHardware_data()
    {
        QTest::addColumn<QStringList>("nodes");
        QTest::addColumn<bool>("forcedSoftware");
        QTest::addColumn<bool>("expected");
        QTest::addRow("render node") << QStringList{"dri/card0", "dri/renderD128"} << false << true;
        QTest::addRow("second render node only") << QStringList{"dri/renderD129"} << false << true;
        QTest::addRow("display-only card") << QStringList{"dri/card0"} << false << false;
        QTest::addRow("no dri folder") << QStringList{} << false << false;
        QTest::addRow("nvidia driver") << QStringList{"nvidiactl", "nvidia0"} << false << true;
        QTest::addRow("software forced over a render node") << QStringList{"dri/renderD128"} << true << false;
    }

    void graphicsHardware()
    {
        QFETCH(QStringList, nodes);
        QFETCH(bool, forcedSoftware);
        QFETCH(bool, expected);
        QTemporaryDir dev;
        for (const QString &node : nodes) {
            QDir(dev.path()).mkpath(QFileInfo(node).path());
            QFile file(dev.filePath(node));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(GraphicsHardware::present(dev.path(), forcedSoftware), expected);
    }

    void gnomeMonitorLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("expected"); // -1: not about the colour scheme
        QTest::addRow("dark") << "color-scheme: 'prefer-dark'\n" << int(Brightness::Dark);
        QTest::addRow("light") << "color-scheme: 'prefer-light'\n" << int(Brightness::Light);
        QTest::addRow("default") << "color-scheme: 'default'\n" << int(Brightness::Unknown);
        QTest::addRow("another key") << "gtk-theme: 'Adwaita-dark'\n" << -1;
        QTest::addRow("empty") << "\n" << -1;
    }

    void gnomeMonitorLines()
    {
        QFETCH(QString, line);
        QFETCH(int, expected);
        const std::optional<Brightness> read = DesktopColorScheme::fromGnomeMonitorLine(line);
        QCOMPARE(read ? int(*read) : -1, expected);
    }

    void gnomeValues_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<Brightness>("expected");
        QTest::addRow("prefer-dark") << "'prefer-dark'\n" << Brightness::Dark;
        QTest::addRow("prefer-light") << "'prefer-light'\n" << Brightness::Light;
        QTest::addRow("default") << "'default'\n" << Brightness::Unknown;
        QTest::addRow("unquoted") << "prefer-dark" << Brightness::Dark;
        QTest::addRow("garbage") << "No such key\n" << Brightness::Unknown;
    }

    void gnomeValues()
    {
        QFETCH(QString, output);
        QFETCH(Brightness, expected);
        QCOMPARE(DesktopColorScheme::fromGnomeValue(output), expected);
    }
};

QTEST_GUILESS_MAIN(TestThemeDesktopScheme)
#include "tst_theme_desktop_scheme.moc"
