// SPDX-License-Identifier: MIT
#include "StateStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps the emulator's state in a JSON file and reads it back. A save turns the state into bytes
// under m_mutex, gives that snapshot a generation number, releases the mutex and then writes under
// m_fileMutex, so disk work does not hold up users of the state. The file is replaced through a
// temporary one. Access tokens, QR logins, handoffs, rate windows and settings are not written, so
// they do not survive a restart.
constexpr auto FormatName = "halvex-devserver-state";
constexpr int FormatVersion = 1;

template<typename Container>
QJsonArray toArray(const Container &items)
{
    QJsonArray out;
    for (const auto &item : items)
        out.append(item.toState());
    return out;
}

// A value that is missing or not an array yields an empty vector, and elements that are not
// objects are skipped.
template<typename T>
std::vector<T> fromArray(const QJsonValue &value)
{
    std::vector<T> out;
    const QJsonArray itemArray = value.toArray();
    for (const QJsonValue &item : itemArray) {
        if (item.isObject())
            out.push_back(T::fromState(item.toObject()));
    }
    return out;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // write() may take fewer bytes than offered, so each pass resumes after those already
        // written.
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

StateStore::StateStore(QString dataPath) : m_dataPath(std::move(dataPath)) { }

// An empty path and an absent file both give Missing. The error text is set only for Unreadable,
// and the pointer must then be valid.
StateStore::LoadResult StateStore::load(QString *error)
{
    if (m_dataPath.isEmpty() || !QFile::exists(m_dataPath))
        return LoadResult::Missing;
    QFile file(m_dataPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return LoadResult::Unreadable;
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject()) {
        *error = parseError.errorString();
        return LoadResult::Unreadable;
    }
    const QJsonObject root = document.object();
    if (root.value(QLatin1String("format")).toString() != QLatin1String(FormatName)) {
        *error = QStringLiteral("not a state file of this emulator");
        return LoadResult::Unreadable;
    }
    // The lock is taken only after parsing and the format check, so an unreadable file leaves the
    // current state untouched.
    std::lock_guard<std::mutex> guard(m_mutex);
    fromDocument(root, m_state);
    return LoadResult::Loaded;
}

bool StateStore::saveNow()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    persistUnlocking(lock);
    std::lock_guard<std::mutex> fileGuard(m_fileMutex);
    // persistUnlocking() reports nothing itself; a failed write shows here as a written generation
    // that lags behind.
    return m_writtenGeneration == m_generation;
}

QJsonObject StateStore::toDocument(const ServerState &state)
{
    QJsonArray accounts;
    for (const auto &[id, account] : state.accounts)
        accounts.append(account.toState());
    QJsonArray sessions;
    for (const auto &[id, session] : state.sessions)
        sessions.append(session.toState());
    // Updates keep their map key in the file because a release does not hold its platform, whereas
    // accounts and sessions are keyed again from their own ids on loading.
    QJsonObject updates;
    for (const auto &[platform, release] : state.updates)
        updates.insert(platform, release.toState());
    return {{"format", FormatName},
            {"version", FormatVersion},
            {"accounts", accounts},
            {"sessions", sessions},
            {"tickets", toArray(state.tickets)},
            {"next_ticket_number", state.nextTicketNumber},
            {"client_errors", toArray(state.clientErrors)},
            {"announcements", toArray(state.announcements)},
            {"updates", updates},
            {"promo_codes", toArray(state.promoCodes)}};
}

void StateStore::fromDocument(const QJsonObject &document, ServerState &state)
{
    state.accounts.clear();
    const QJsonArray accountArray = document.value(QLatin1String("accounts")).toArray();
    for (const QJsonValue &item : accountArray) {
        Account account = Account::fromState(item.toObject());
        if (!account.id.isEmpty())
            state.accounts.emplace(account.id, std::move(account));
    }
    state.sessions.clear();
    const QJsonArray sessionArray = document.value(QLatin1String("sessions")).toArray();
    for (const QJsonValue &item : sessionArray) {
        Session session = Session::fromState(item.toObject());
        // Accounts are loaded first so that a session whose account is absent can be dropped here.
        if (!session.id.isEmpty() && state.accounts.count(session.accountId) > 0)
            state.sessions.emplace(session.id, std::move(session));
    }
    state.tickets = fromArray<Ticket>(document.value(QLatin1String("tickets")));
    state.nextTicketNumber = document.value(QLatin1String("next_ticket_number")).toInt(1001);
    state.clientErrors.clear();
    for (ClientErrorReport &report : fromArray<ClientErrorReport>(document.value(QLatin1String("client_errors"))))
        state.clientErrors.push_back(std::move(report));
    // Trims from the front: of 503 saved reports the first three go.
    while (state.clientErrors.size() > ServerState::MaxClientErrors)
        state.clientErrors.pop_front();
    state.announcements = fromArray<Announcement>(document.value(QLatin1String("announcements")));
    state.updates.clear();
    const QJsonObject updates = document.value(QLatin1String("updates")).toObject();
    for (auto it = updates.begin(); it != updates.end(); ++it)
        state.updates.emplace(it.key(), UpdateRelease::fromState(it.value().toObject()));
    state.promoCodes = fromArray<PromoCode>(document.value(QLatin1String("promo_codes")));
}

// Must be entered with the lock held, and returns with it released on every path.
void StateStore::persistUnlocking(std::unique_lock<std::mutex> &lock)
{
    if (m_dataPath.isEmpty()) {
        lock.unlock();
        return;
    }
    const QByteArray bytes = QJsonDocument(toDocument(m_state)).toJson(QJsonDocument::Indented);
    // Numbered under the same lock as the snapshot, so a higher number means a later state.
    const quint64 generation = ++m_generation;
    lock.unlock();

    std::lock_guard<std::mutex> fileGuard(m_fileMutex);
    // Writers can arrive here out of order: if snapshot 8 was written before 7, then 7 stops here
    // and does not overwrite it.
    if (generation <= m_writtenGeneration)
        return; // a newer snapshot is already on disk
    if (writeFile(bytes))
        m_writtenGeneration = generation;
}

bool StateStore::writeFile(const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(m_dataPath);
    const QByteArray temporary = target + ".tmp";
    ::unlink(temporary.constData());
    // Any leftover temporary file was unlinked above, so this creates a new one instead of reusing
    // the old one's permissions.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "halvex-devserver: cannot write %s\n", temporary.constData());
        return false;
    }
    // The data is flushed before the rename, so the real name is not given to contents still
    // waiting to reach the disk.
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    // close() stands first so that the descriptor is released even when an earlier step failed.
    ok = (::close(fd) == 0) && ok;
    // The rename swaps the file in one step; until then the previous state file stays intact, and
    // any failure leaves it in place.
    if (ok)
        ok = ::rename(temporary.constData(), target.constData()) == 0;
    if (!ok) {
        ::unlink(temporary.constData());
        std::fprintf(stderr, "halvex-devserver: saving the state to %s failed\n", target.constData());
    }
    return ok;
}
