// SPDX-License-Identifier: MIT
// AccountProvider: the location catalogue and the user's location selection.
#include "AccountProvider.h"

#include "services/storage/PreferencesStore.h"
#include "util/StartDetached.h"

#include <QJsonDocument>

namespace {

// Holds the location catalogue and the selected location. ensureLocations() answers from the
// loaded catalogue or lets its callers share one running fetch, and fetchLocations() stores the
// result only if no resetLocations() came in between. A new selection is written to the
// preferences, drops the configuration's tag and, with a session, starts a new configuration
// fetch. The background load swallows its failure, since nobody awaits it.
QCoro::Task<void> ignoringFailure(QCoro::Task<QList<LocationCountry>> pending)
{
    try {
        co_await pending;
    } catch (...) {
        // The view asks again when it needs the catalogue.
    }
}

} // namespace

void AccountProvider::loadLocationSelection()
{
    // Reset first, so that each early return below leaves the default and not the previous
    // selection.
    m_locationSelection = {};
    const std::optional<QString> stored = m_preferences.string(LocationSelectionKey);
    if (!stored)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
    if (!document.isObject())
        return;
    try {
        m_locationSelection = LocationSelection::fromJson(document.object());
    } catch (const std::exception &) {
        // An unreadable selection means Auto.
    }
}

void AccountProvider::startLocationLoad()
{
    startDetached(ignoringFailure(ensureLocations()));
}

void AccountProvider::resetLocations()
{
    m_locationSelection = {};
    m_locations.reset();
    m_locationsInFlight.reset();
    // A fetch still running carries the old number, say 3 against 4 now, so its result reaches
    // those awaiting it but is not stored.
    ++m_locationsGeneration;
}

QCoro::Task<QList<LocationCountry>> AccountProvider::ensureLocations(bool force)
{
    // force skips the loaded catalogue, but it still joins a fetch that is already running.
    if (!force && m_locations) {
        const QList<LocationCountry> cached = *m_locations;
        co_return cached;
    }
    if (!m_service)
        co_return QList<LocationCountry>();
    if (!m_locationsInFlight)
        m_locationsInFlight = SharedTask<QList<LocationCountry>>::start(fetchLocations(m_service, m_locationsGeneration));
    // Awaited through a local copy, because fetchLocations() resets the member when it ends.
    const SharedTask<QList<LocationCountry>> flight = *m_locationsInFlight;
    // A fetch that ended before it was recorded must not stay joinable.
    if (flight.isFinished())
        m_locationsInFlight.reset();
    co_return co_await flight.result();
}

QCoro::Task<QList<LocationCountry>> AccountProvider::fetchLocations(std::shared_ptr<AccountService> service,
                                                                    quint64 generation)
{
    QPointer<AccountProvider> self(this);
    std::optional<QList<LocationCountry>> catalogue;
    std::exception_ptr failure;
    try {
        catalogue = co_await service->getLocations();
    } catch (...) {
        // Kept and rethrown at the end, so that a failure also clears the in-flight entry first
        // and the next call can start a new fetch.
        failure = std::current_exception();
    }
    if (self && generation == m_locationsGeneration) {
        m_locationsInFlight.reset();
        if (catalogue) {
            m_locations = catalogue;
            emit changed();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return *catalogue;
}

void AccountProvider::setLocationSelection(const LocationSelection &selection)
{
    m_locationSelection = selection;
    if (selection.isEmpty())
        m_preferences.remove(LocationSelectionKey);
    else
        m_preferences.setString(LocationSelectionKey, QString::fromUtf8(selection.toJsonText()));
    // The next fetch must be unconditional: the tag belongs to another place.
    m_configEtag.reset();
    m_preferences.remove(ConfigEtagKey);
    emit changed();
    if (m_session)
        startDetached(refreshConfig());
}

// The host must match exactly, including case, and the first match in catalogue order wins. A
// catalogue that is not loaded gives the same nullopt as an unknown host.
std::optional<LocationPath> AccountProvider::lookupLocationPathByHost(const QString &host) const
{
    if (!m_locations)
        return std::nullopt;
    for (const LocationCountry &country : *m_locations) {
        for (const LocationCity &city : country.cities) {
            for (const LocationServer &server : city.servers) {
                if (server.host == host)
                    return LocationPath{city, country, server};
            }
        }
    }
    return std::nullopt;
}
