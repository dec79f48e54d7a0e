// SPDX-License-Identifier: MIT
#pragma once

#include "LocationCountryModel.h"
#include "services/account/AccountProvider.h"
#include "services/account/LocationCountry.h"
#include "services/account/LocationPinger.h"
#include "services/account/LocationSelection.h"
#include "services/tunnel/TunnelProvider.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSet>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <memory>
#include <optional>

// The state of the locations view, which lives exactly as long as the view:
// its request for the catalogue, the expanded countries, the pings of one
// pass and the choice of a location. The selection shown always follows the
// account holder.
class LocationsViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(AccountProvider *account READ account WRITE setAccount NOTIFY accountChanged)
    Q_PROPERTY(TunnelProvider *tunnel READ tunnel WRITE setTunnel NOTIFY tunnelChanged)
    Q_PROPERTY(LoadState loadState READ loadState NOTIFY catalogueChanged)
    // The loaded catalogue with the pings of this view; empty until loaded.
    Q_PROPERTY(LocationCountryModel *countries READ countries CONSTANT)
    Q_PROPERTY(bool autoSelected READ autoSelected NOTIFY selectionChanged)
    // The selection's country when it names no server, else "".
    Q_PROPERTY(QString wholeCountry READ wholeCountry NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedCountry READ selectedCountry NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedServer READ selectedServer NOTIFY selectionChanged)
    Q_PROPERTY(bool paidPlan READ paidPlan NOTIFY selectionChanged)
    Q_PROPERTY(QStringList expanded READ expanded NOTIFY expandedChanged)
    Q_PROPERTY(bool pinging READ pinging NOTIFY pingsChanged)
    // Server id → milliseconds (-1 failed); only measured servers.
    Q_PROPERTY(QVariantMap pings READ pings NOTIFY pingsChanged)

public:
    enum LoadState { Loading, Failed, Ready };
    Q_ENUM(LoadState)

    explicit LocationsViewModel(QObject *parent = nullptr);
    ~LocationsViewModel() override;

    AccountProvider *account() const { return m_account; }
    void setAccount(AccountProvider *account);
    TunnelProvider *tunnel() const { return m_tunnel; }
    void setTunnel(TunnelProvider *tunnel);

    LoadState loadState() const { return m_loadState; }
    LocationCountryModel *countries() const { return m_countries; }
    bool autoSelected() const;
    QString wholeCountry() const;
    QString selectedCountry() const;
    QString selectedServer() const;
    bool paidPlan() const;
    QStringList expanded() const { return m_expanded.values(); }
    bool pinging() const { return m_pinger && m_pinger->pinging(); }
    QVariantMap pings() const;

    void classBegin() override { }
    // Asks for the catalogue once the view is complete.
    void componentComplete() override;

    // The catalogue again, past the cache ("Retry").
    Q_INVOKABLE void retry();
    Q_INVOKABLE void toggleExpanded(const QString &code);
    Q_INVOKABLE void refreshPings();
    // Choices. appliedOnConnect(label) follows when the tunnel is down.
    Q_INVOKABLE void chooseAuto(const QString &label);
    Q_INVOKABLE void chooseCountry(const QString &code);
    Q_INVOKABLE void chooseServer(const QString &code, const QString &city, const QString &serverId,
                                  const QString &label);

    // Stores the selection; a tunnel that is up fetches the configuration
    // for it and reconnects, otherwise appliedOnConnect(label) is emitted.
    QCoro::Task<void> apply(LocationSelection selection, QString label);

signals:
    void accountChanged();
    void tunnelChanged();
    void catalogueChanged();
    void selectionChanged();
    void expandedChanged();
    void pingsChanged();
    void appliedOnConnect(const QString &label);

private:
    void load(bool force);
    QCoro::Task<void> runLoad(bool force);
    // The pinger is made on the first pass, testing through the core.
    void ensurePinger();
    void setPinger(std::unique_ptr<LocationPinger> pinger);
    QCoro::Task<QList<LocationCountry>> catalogueForPings();
    void updateCountries();

    QPointer<AccountProvider> m_account;
    QPointer<TunnelProvider> m_tunnel;
    bool m_complete = false;
    LoadState m_loadState = Loading;
    std::optional<QList<LocationCountry>> m_catalogue;
    // Each load has its number; only the latest may settle the state.
    quint64 m_loadNumber = 0;
    QSet<QString> m_expanded;
    std::unique_ptr<LocationPinger> m_pinger;
    LocationCountryModel *m_countries;
};
