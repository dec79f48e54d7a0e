// SPDX-License-Identifier: MIT
#pragma once

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

class AccountProvider;

// The shape the account's data screens share: `reload()` fetches through
// the account holder; `loading` while it runs, `loaded` once one has ended,
// `failed` when the last one gave nothing to show. The last result stays
// until the next load ends, and a load superseded by a newer one is
// dropped. Subclasses say what one load fetches and how it is kept.
class AccountDataLoad : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A base of the screens' loaders")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)

public:
    // Keeps a fetched result; answers whether it is one to show.
    using Commit = std::function<bool()>;

    explicit AccountDataLoad(QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    bool failed() const { return m_failed; }

    Q_INVOKABLE void reload();

signals:
    void changed();
    // A load ended (a pull-to-reload completes on it).
    void reloaded();

protected:
    // One load's fetch; its commit runs only while the load is the newest.
    virtual QCoro::Task<Commit> fetch(AccountProvider &account) = 0;

private:
    QCoro::Task<void> run(quint64 generation);

    bool m_loading = false;
    bool m_loaded = false;
    bool m_failed = false;
    quint64 m_generation = 0;
};
