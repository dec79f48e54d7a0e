// SPDX-License-Identifier: MIT
#pragma once

#include "services/tunnel/TunnelConfig.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <optional>

class PreferencesStore;

// The saved tunnel configurations with the selected one: favourites
// first, the account's (managed) ones merged in by server, the latency of
// each server's last ping. The list persists in the preferences; rows are
// what QML shows of it.
class SavedConfigsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the tunnel holder")

    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(int activeIndex READ activeIndex NOTIFY changed)
    Q_PROPERTY(bool hasActive READ hasActive NOTIFY changed)
    Q_PROPERTY(QString activeServer READ activeServer NOTIFY changed)
    Q_PROPERTY(QString activeSni READ activeSni NOTIFY changed)
    Q_PROPERTY(QString activeTransport READ activeTransport NOTIFY changed)
    // The selected configuration's last latency in milliseconds (-1 for a
    // failed ping); undefined before its first ping or without one.
    Q_PROPERTY(QVariant activeLatency READ activeLatency NOTIFY changed)

public:
    enum Role {
        ServerRole = Qt::UserRole + 1,
        LabelRole,
        TransportRole,
        SniRole,
        ManagedRole,
        FavouriteRole,
        LatencyRole,
        ActiveRole,
    };
    Q_ENUM(Role)

    explicit SavedConfigsModel(PreferencesStore &prefs, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Reads the list, the favourites and the managed servers, migrates the
    // old single-server settings, resolves the selection and sorts. Gives
    // the DNS upstream the list carried before that was a setting of its
    // own: the selected configuration's, else the first one as stored.
    QString load();
    void select(int index);
    // Adds the configuration and saves the list; the reason when the
    // preferences could not be written (the row stays for this run), empty
    // when it was saved.
    QString add(const TunnelConfig &config);
    // Merges the account's configurations in by server (see the .cpp).
    void syncManaged(const QList<TunnelConfig> &incoming);
    // Forgets everything of the account; the tunnel settings stay.
    void reset();
    // Keeps a ping's latency when the row still holds the pinged server.
    void setLatency(int row, const QString &server, int latencyMs);

    // A configuration's name where no location is known: its whole server
    // address, so that configurations on one host stay apart.
    static QString label(const QString &server);

    int count() const { return static_cast<int>(m_configs.size()); }
    QList<TunnelConfig> configs() const { return m_configs; }
    int activeIndex() const { return m_activeIndex; }
    std::optional<TunnelConfig> active() const;
    bool hasActive() const { return active().has_value(); }
    QString activeServer() const;
    QString activeSni() const;
    QString activeTransport() const;
    QVariant activeLatency() const;
    QHash<int, int> latencies() const { return m_latencies; }
    QSet<QString> favouriteServers() const { return m_favouriteServers; }
    QSet<QString> managedServers() const { return m_managedServers; }
    bool isManaged(const QString &server) const { return m_managedServers.contains(server); }

signals:
    // Anything of the list or the selection changed.
    void changed();

private:
    void readList();
    void migrateOldSingleServer();
    void resolveActiveIndex();
    void persist();
    void sortByFavourites();
    void notifyRow(int row, const QList<int> &roles);

    PreferencesStore &m_prefs;
    QList<TunnelConfig> m_configs;
    int m_activeIndex = -1;
    QSet<QString> m_favouriteServers;
    QSet<QString> m_managedServers;
    QHash<int, int> m_latencies;
};
