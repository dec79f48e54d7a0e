// SPDX-License-Identifier: MIT
#pragma once

#include "Generation.h"
#include "LocationCountry.h"
#include "LocationPath.h"
#include "LocationSelection.h"
#include "SharedTask.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class AccountServer;
class AccountService;
class PreferencesStore;

// The location catalogue (fetched once and shared by every caller while it
// runs) and the user's stored choice of place. changed() follows a new
// catalogue and a new choice.
class AccountLocations : public QObject {
    Q_OBJECT
public:
    static inline const QString LocationSelectionKey = QStringLiteral("halvex.account.location_selection");

    AccountLocations(PreferencesStore &preferences, const AccountServer &server, QObject *parent = nullptr);

    const std::optional<QList<LocationCountry>> &catalogue() const { return m_catalogue; }
    const LocationSelection &selection() const { return m_selection; }

    // load(): the stored choice; an unreadable one means Auto.
    void readSelection();
    // Stores the choice (none: Auto).
    void setSelection(const LocationSelection &selection);
    // Sign-out: an empty choice and no catalogue; a fetch under way is no
    // longer kept. Silent: the holder announces the sign-out. eraseSelection()
    // removes the stored choice.
    void reset();
    void eraseSelection();

    // The cached catalogue, or the one shared fetch (also with force while
    // one runs). Empty without a service. Failures reach the caller.
    QCoro::Task<QList<LocationCountry>> ensure(bool force = false);
    // ensure(), not awaited; a failure waits for the next caller.
    void startLoad();

    // The first server of the catalogue with exactly this host.
    std::optional<LocationPath> pathByHost(const QString &host) const;
    // { countryCode, cityName, trafficLogEnabled } of that server, or null.
    QVariant pathValueByHost(const QString &host) const;
    // "NL · Amsterdam" where the catalogue knows the server, else the server.
    QString serverLabel(const QString &server) const;
    // serverLabel once a catalogue is known: a load under way (or a first
    // one) is awaited, and a failed one leaves the server itself.
    QCoro::Task<QString> serverLabelOnceLocated(QString server);

signals:
    void changed();

private:
    QCoro::Task<QList<LocationCountry>> fetch(std::shared_ptr<AccountService> service, Generation::Stamp catalogue);

    PreferencesStore &m_preferences;
    const AccountServer &m_server;
    std::optional<QList<LocationCountry>> m_catalogue;
    std::optional<SharedTask<QList<LocationCountry>>> m_inFlight;
    // Moves on when sign-out drops the catalogue, so a late fetch is not kept.
    Generation m_generation;
    LocationSelection m_selection;
};
