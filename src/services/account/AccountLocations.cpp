// SPDX-License-Identifier: MIT
#include "AccountLocations.h"

#include "AccountServer.h"
#include "services/storage/PreferencesStore.h"
#include "util/StartDetached.h"

#include <QJsonDocument>
#include <QPointer>
#include <QVariantMap>

namespace {

QCoro::Task<void> ignoringFailure(QCoro::Task<QList<LocationCountry>> pending)
{
    try {
        co_await pending;
    } catch (...) {
        // The view asks again when it needs the catalogue.
    }
}

} // namespace

AccountLocations::AccountLocations(PreferencesStore &preferences, const AccountServer &server, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_server(server)
{
}

void AccountLocations::readSelection()
{
    m_selection = {};
    const std::optional<QString> stored = m_preferences.string(LocationSelectionKey);
    if (!stored)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
    if (!document.isObject())
        return;
    try {
        m_selection = LocationSelection::fromJson(document.object());
    } catch (const std::exception &) {
        // An unreadable selection means Auto.
    }
}

void AccountLocations::setSelection(const LocationSelection &selection)
{
    m_selection = selection;
    if (selection.isEmpty())
        eraseSelection();
    else
        m_preferences.setString(LocationSelectionKey, QString::fromUtf8(selection.toJsonText()));
    emit changed();
}

void AccountLocations::reset()
{
    m_selection = {};
    m_catalogue.reset();
    m_inFlight.reset();
    m_generation.advance();
}

void AccountLocations::eraseSelection()
{
    m_preferences.remove(LocationSelectionKey);
}

// ---- Catalogue ------------------------------------------------------------------------

void AccountLocations::startLoad()
{
    startDetached(ignoringFailure(ensure()));
}

QCoro::Task<QList<LocationCountry>> AccountLocations::ensure(bool force)
{
    if (!force && m_catalogue) {
        const QList<LocationCountry> cached = *m_catalogue;
        co_return cached;
    }
    const std::shared_ptr<AccountService> service = m_server.service();
    if (!service)
        co_return QList<LocationCountry>();
    if (!m_inFlight)
        m_inFlight = SharedTask<QList<LocationCountry>>::start(fetch(service, m_generation.stamp()));
    const SharedTask<QList<LocationCountry>> flight = *m_inFlight;
    // A fetch that ended before it was recorded must not stay joinable.
    if (flight.isFinished())
        m_inFlight.reset();
    co_return co_await flight.result();
}

QCoro::Task<QList<LocationCountry>> AccountLocations::fetch(std::shared_ptr<AccountService> service,
                                                            Generation::Stamp catalogue)
{
    QPointer<AccountLocations> self(this);
    std::optional<QList<LocationCountry>> fetched;
    std::exception_ptr failure;
    try {
        fetched = co_await service->getLocations();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && catalogue.current()) {
        m_inFlight.reset();
        if (fetched) {
            m_catalogue = fetched;
            emit changed();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return *fetched;
}

// ---- Lookup ------------------------------------------------------------------------------

std::optional<LocationPath> AccountLocations::pathByHost(const QString &host) const
{
    if (!m_catalogue)
        return std::nullopt;
    for (const LocationCountry &country : *m_catalogue) {
        for (const LocationCity &city : country.cities) {
            for (const LocationServer &server : city.servers) {
                if (server.host == host)
                    return LocationPath{city, country, server};
            }
        }
    }
    return std::nullopt;
}

QVariant AccountLocations::pathValueByHost(const QString &host) const
{
    const std::optional<LocationPath> path = pathByHost(host);
    if (!path)
        return {};
    return QVariantMap{{QStringLiteral("countryCode"), path->country.code},
                       {QStringLiteral("cityName"), path->city.name},
                       {QStringLiteral("trafficLogEnabled"), path->server.trafficLogEnabled}};
}

QString AccountLocations::serverLabel(const QString &server) const
{
    const std::optional<LocationPath> path = pathByHost(server);
    if (!path || path->country.code.isEmpty())
        return server;
    const QString country = path->country.code.toUpper();
    return path->city.name.isEmpty() ? country : country + QStringLiteral(" · ") + path->city.name;
}

QCoro::Task<QString> AccountLocations::serverLabelOnceLocated(QString server)
{
    QPointer<AccountLocations> self(this);
    if (!m_catalogue && m_server.service()) {
        try {
            co_await ensure();
        } catch (...) {
            // Unlocated: the server itself names it.
        }
    }
    co_return self ? self->serverLabel(server) : server;
}
