// SPDX-License-Identifier: MIT
#pragma once

#include "ServerState.h"

#include <QByteArray>
#include <QString>

#include <mutex>
#include <type_traits>
#include <utility>

// Owns the server state behind one mutex. access() runs a function on the
// state; update() does the same and then writes the state file (when there is
// one), serialising under the lock but writing outside it, newest snapshot
// last. Nothing that can block for long (hashing, streaming, sleeping) may run
// inside these functions.
class StateStore {
public:
    enum class LoadResult { Missing, Loaded, Unreadable };

    explicit StateStore(QString dataPath = {});

    const QString &dataPath() const { return m_dataPath; }
    // Reads the state file; on Unreadable the file is left alone and the
    // caller decides what to do (the server refuses to start over it).
    LoadResult load(QString *error);
    bool saveNow();

    template<typename Fn>
    auto access(Fn &&fn)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return std::forward<Fn>(fn)(m_state);
    }

    template<typename Fn>
    auto update(Fn &&fn)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if constexpr (std::is_void_v<std::invoke_result_t<Fn, ServerState &>>) {
            std::forward<Fn>(fn)(m_state);
            persistUnlocking(lock);
        } else {
            auto result = std::forward<Fn>(fn)(m_state);
            persistUnlocking(lock);
            return result;
        }
    }

    static QJsonObject toDocument(const ServerState &state);
    static void fromDocument(const QJsonObject &document, ServerState &state);

private:
    void persistUnlocking(std::unique_lock<std::mutex> &lock);
    bool writeFile(const QByteArray &bytes);

    QString m_dataPath;
    std::mutex m_mutex;
    ServerState m_state;
    std::mutex m_fileMutex;
    quint64 m_generation = 0;
    quint64 m_writtenGeneration = 0;
};
