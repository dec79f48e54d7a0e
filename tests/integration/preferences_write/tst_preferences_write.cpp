// SPDX-License-Identifier: MIT
// Writes of the real preferences file that the machine refuses: a folder
// mounted read-only, a full file system, a folder that is a file. Running
// as root makes file modes no obstacle, so the refusals come from mounts in
// a mount namespace of the test's own (entered before Qt starts a thread).
#include "services/storage/SettingsPreferencesStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

bool writeText(const char *path, const QByteArray &text)
{
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.constData(), text.size()) == text.size();
    ::close(fd);
    return ok;
}

// Mounts made from here on stay in this process: a namespace of its own
// (directly as root, else inside a user namespace), with nothing passed back
// to the system's mounts. The reason when neither could be had.
QString enterOwnMountNamespace()
{
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return QStringLiteral("no mount namespace: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        writeText("/proc/self/setgroups", "deny");
        if (!writeText("/proc/self/uid_map", QByteArray("0 ") + QByteArray::number(uid) + " 1")
            || !writeText("/proc/self/gid_map", QByteArray("0 ") + QByteArray::number(gid) + " 1"))
            return QStringLiteral("no user namespace mapping");
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("mounts could not be made private: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

QString mountError(const QString &what)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class TestPreferencesWrite : public QObject {
    Q_OBJECT

public:
    explicit TestPreferencesWrite(QString noMounts) : m_noMounts(std::move(noMounts)) { }

    enum class Refusal { ReadOnlyMount, FullFileSystem, FolderIsAFile };
    Q_ENUM(Refusal)

private:
    const QString m_noMounts;
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_folder;
    QStringList m_mounts;

    QString path() const { return m_folder + QStringLiteral("/preferences.ini"); }
    QString movedFolder() const { return m_folder + QStringLiteral(".aside"); }
    // Where the file is while writes are refused.
    QString refusedPath(Refusal refusal) const
    {
        return refusal == Refusal::FolderIsAFile ? movedFolder() + QStringLiteral("/preferences.ini") : path();
    }

    // Makes the preferences' folder refuse writes; the reason when it could not.
    QString refuse(Refusal refusal)
    {
        switch (refusal) {
        case Refusal::ReadOnlyMount: {
            const QByteArray folder = QFile::encodeName(m_folder);
            if (::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) != 0)
                return mountError(QStringLiteral("bind mount"));
            m_mounts << m_folder;
            if (::mount(nullptr, folder.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                return mountError(QStringLiteral("read-only remount"));
            return {};
        }
        case Refusal::FullFileSystem: {
            // Filled up to its last block by a file beside the preferences.
            QFile filler(m_folder + QStringLiteral("/filler"));
            if (!filler.open(QIODevice::WriteOnly))
                return QStringLiteral("no filler file");
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size() && filler.flush()) {
            }
            return {};
        }
        case Refusal::FolderIsAFile:
            // Moved aside with what it holds, and a file put in its place.
            if (!QDir().rename(m_folder, movedFolder()))
                return QStringLiteral("folder not moved aside");
            QFile blocker(m_folder);
            if (!blocker.open(QIODevice::WriteOnly) || blocker.write("not a folder") < 0)
                return QStringLiteral("no file in the folder's place");
            return {};
        }
        return QStringLiteral("unknown refusal");
    }

    // Lets writes through again; false when it could not.
    bool allow(Refusal refusal)
    {
        switch (refusal) {
        case Refusal::ReadOnlyMount:
            if (::umount(QFile::encodeName(m_folder).constData()) != 0)
                return false;
            m_mounts.removeAll(m_folder);
            return true;
        case Refusal::FullFileSystem:
            return QFile::remove(m_folder + QStringLiteral("/filler"));
        case Refusal::FolderIsAFile:
            return QFile::remove(m_folder) && QDir().rename(movedFolder(), m_folder);
        }
        return false;
    }

private slots:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        m_folder = m_root->filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(m_folder));
    }

    void cleanup()
    {
        for (const QString &mount : std::as_const(m_mounts))
            ::umount2(QFile::encodeName(mount).constData(), MNT_DETACH);
        m_mounts.clear();
        m_root.reset();
    }

    // A refused write used to pass unnoticed: nothing said so, nothing was
    // logged, and the flows that had just saved a setting announced success.
    // Now the store reports the refusal with the system's reason, keeps the
    // file as it was and every value in memory, and writes them all once the
    // disk takes them again.
    void refusedWriteIsReportedAndNothingIsLost_data()
    {
        QTest::addColumn<Refusal>("refusal");
        QTest::addColumn<bool>("needsMount");
        QTest::addColumn<QString>("reasonPart");
        QTest::addRow("read-only mount") << Refusal::ReadOnlyMount << true << QStringLiteral("is not writable");
        QTest::addRow("full file system") << Refusal::FullFileSystem << true << QStringLiteral("No space left");
        QTest::addRow("folder is a file") << Refusal::FolderIsAFile << false << QStringLiteral("Not a directory");
    }

    void refusedWriteIsReportedAndNothingIsLost()
    {
        QFETCH(Refusal, refusal);
        QFETCH(bool, needsMount);
        QFETCH(QString, reasonPart);
        if (needsMount) {
            if (!m_noMounts.isEmpty())
                QSKIP(qPrintable(m_noMounts));
            if (refusal == Refusal::FullFileSystem) {
                const QByteArray folder = QFile::encodeName(m_folder);
                if (::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=64k") != 0)
                    QFAIL(qPrintable(mountError(QStringLiteral("tmpfs"))));
                m_mounts << m_folder;
            }
        }

        auto store = std::make_unique<SettingsPreferencesStore>(path());
        store->setString(QStringLiteral("kept"), QStringLiteral("before"));
        QVERIFY(store->writeStatus().ok());
        const QByteArray before = contents(path());
        QVERIFY(before.contains("kept=before"));

        const QString why = refuse(refusal);
        if (!why.isEmpty())
            QFAIL(qPrintable(why));
        QSignalSpy started(&store->writeStatus(), &PreferencesWriteStatus::started);
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("\\[preferences\\] could not write .*")));
        store->setString(QStringLiteral("added"), QStringLiteral("while refused"));

        const QString failure = store->writeStatus().failure();
        QVERIFY2(failure.contains(reasonPart), qPrintable(failure));
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.at(0).at(0).toString(), failure);
        // More refused writes are the same failure, not a new one to tell.
        store->setString(QStringLiteral("added"), QStringLiteral("while refused"));
        QCOMPARE(started.count(), 1);
        QCOMPARE(store->string(QStringLiteral("added")), std::optional<QString>(QStringLiteral("while refused")));
        QCOMPARE(store->string(QStringLiteral("kept")), std::optional<QString>(QStringLiteral("before")));
        QCOMPARE(contents(refusedPath(refusal)), before);

        QVERIFY(allow(refusal));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("\\[preferences\\] .* written again")));
        store->setString(QStringLiteral("later"), QStringLiteral("after"));
        QVERIFY2(store->writeStatus().ok(), qPrintable(store->writeStatus().failure()));
        store.reset();

        const SettingsPreferencesStore next(path());
        QCOMPARE(next.string(QStringLiteral("kept")), std::optional<QString>(QStringLiteral("before")));
        QCOMPARE(next.string(QStringLiteral("added")), std::optional<QString>(QStringLiteral("while refused")));
        QCOMPARE(next.string(QStringLiteral("later")), std::optional<QString>(QStringLiteral("after")));
    }

    // A removal the disk refuses is reported the same way, and the removed
    // key stays removed for the rest of the run.
    void refusedRemovalIsReported()
    {
        auto store = std::make_unique<SettingsPreferencesStore>(path());
        store->setString(QStringLiteral("gone"), QStringLiteral("soon"));
        QVERIFY(refuse(Refusal::FolderIsAFile).isEmpty());
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("\\[preferences\\] could not write .*")));
        store->remove(QStringLiteral("gone"));
        QVERIFY(!store->writeStatus().ok());
        QVERIFY(!store->contains(QStringLiteral("gone")));
    }
};

int main(int argc, char **argv)
{
    // Before the application: a user namespace can only be entered while
    // the process has a single thread.
    const QString noMounts = enterOwnMountNamespace();
    QCoreApplication app(argc, argv);
    TestPreferencesWrite test(noMounts);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_preferences_write.moc"
