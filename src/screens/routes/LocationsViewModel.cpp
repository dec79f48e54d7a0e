// SPDX-License-Identifier: MIT
#include "LocationsViewModel.h"

#include "TunnelReapply.h"
#include "app/HalvexApp.h"

#include "util/ConsoleLog.h"

#include <QQmlEngine>

#include <stdexcept>


// Drives the locations view: it loads the account's catalogue, merges it with pings into the
// country model, and applies the place the user picks. A change of catalogue or pings ends in
// `updateCountries`, which rebuilds the rows from both. Loading waits for `componentComplete`, and
// a load number drops results that a later load has overtaken. A choice is stored in the account
// first; a running tunnel is then moved to it by a configuration refresh and, if still needed, a
// reconnect.
LocationsViewModel::LocationsViewModel(QObject *parent) : QObject(parent), m_countries(new LocationCountryModel(this))
{
    // Connected before outside listeners can be, so the rows are already up to date when handlers
    // of these two signals run.
    connect(this, &LocationsViewModel::catalogueChanged, this, &LocationsViewModel::updateCountries);
    connect(this, &LocationsViewModel::pingsChanged, this, &LocationsViewModel::updateCountries);
}

LocationsViewModel::~LocationsViewModel() = default;

void LocationsViewModel::setAccount(AccountProvider *account)
{
    if (m_account == account)
        return;
    // Otherwise the former account's changes would go on raising `selectionChanged` here.
    if (m_account)
        disconnect(m_account, nullptr, this, nullptr);
    m_account = account;
    if (m_account)
        connect(m_account, &AccountProvider::changed, this, &LocationsViewModel::selectionChanged);
    emit accountChanged();
    emit selectionChanged();
    // While QML is still setting the initial properties nothing loads; `componentComplete` makes
    // the first load. A later change of account loads at once.
    if (m_complete)
        load(false);
}

void LocationsViewModel::setTunnel(TunnelProvider *tunnel)
{
    if (m_tunnel == tunnel)
        return;
    m_tunnel = tunnel;
    emit tunnelChanged();
}

void LocationsViewModel::setPinger(std::unique_ptr<LocationPinger> pinger)
{
    m_pinger = std::move(pinger);
    if (m_pinger)
        connect(m_pinger.get(), &LocationPinger::changed, this, &LocationsViewModel::pingsChanged);
    // Sent for a null pinger as well, so the rows fall back to -2, not measured.
    emit pingsChanged();
}

void LocationsViewModel::componentComplete()
{
    m_complete = true;
    load(false);
}

void LocationsViewModel::load(bool force)
{
    // Only the state changes here: the previous catalogue stays listed until the load ends.
    m_loadState = Loading;
    emit catalogueChanged();
    QCoro::connect(runLoad(force), this, [] {});
}

QCoro::Task<void> LocationsViewModel::runLoad(bool force)
{
    // With load 1 still waiting, a retry makes the number 2; when load 1 returns, 1 differs from 2
    // and its result is dropped.
    const quint64 number = ++m_loadNumber;
    QPointer<LocationsViewModel> self(this);
    QPointer<AccountProvider> account = m_account;
    // The state stays `Loading` without an account. The number has already moved on, so a load for
    // a former account cannot fill the view.
    if (!account)
        co_return;
    std::optional<QList<LocationCountry>> loaded;
    try {
        loaded = co_await account->ensureLocations(force);
    } catch (...) {
        // Shown as the load error; the details stay out of the view.
    }
    // `self` comes first, since reading `m_loadNumber` needs a living view.
    if (!self || number != m_loadNumber)
        co_return;
    // A failed load stores no catalogue, which empties the list even if an earlier load had filled
    // it.
    m_catalogue = loaded;
    m_loadState = loaded ? Ready : Failed;
    emit catalogueChanged();
}

void LocationsViewModel::retry()
{
    load(true);
}

void LocationsViewModel::updateCountries()
{
    // Stands in for the pings until there is a pinger; each server then shows -2.
    static const QHash<QString, int> none;
    m_countries->setCatalogue(m_catalogue.value_or(QList<LocationCountry>()), m_pinger ? m_pinger->pings() : none);
}

bool LocationsViewModel::autoSelected() const
{
    // No account counts as automatic, the same as an empty selection.
    return !m_account || m_account->locationSelection().isEmpty();
}

QString LocationsViewModel::wholeCountry() const
{
    if (!m_account)
        return {};
    const LocationSelection &selection = m_account->locationSelection();
    // Empty once a server is picked, although `selectedCountry` still names its country. This
    // tells a choice of the whole country from a choice inside it.
    return selection.server ? QString() : selection.country.value_or(QString());
}

QString LocationsViewModel::selectedCountry() const
{
    return m_account ? m_account->locationSelection().country.value_or(QString()) : QString();
}

QString LocationsViewModel::selectedServer() const
{
    return m_account ? m_account->locationSelection().server.value_or(QString()) : QString();
}

bool LocationsViewModel::paidPlan() const
{
    if (!m_account || !m_account->me())
        return false;
    const QString plan = m_account->me()->plan;
    return plan == QLatin1String("pro") || plan == QLatin1String("dedicated");
}

void LocationsViewModel::toggleExpanded(const QString &code)
{
    // `remove` returns false when the code was not in the set, which is the case where it has to
    // be added.
    if (!m_expanded.remove(code))
        m_expanded.insert(code);
    emit expandedChanged();
}

QVariantMap LocationsViewModel::pings() const
{
    QVariantMap map;
    if (!m_pinger)
        return map;
    for (auto it = m_pinger->pings().cbegin(); it != m_pinger->pings().cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QCoro::Task<QList<LocationCountry>> LocationsViewModel::catalogueForPings()
{
    if (m_catalogue) {
        // A copy: co_return would move out of the member itself.
        QList<LocationCountry> copy = *m_catalogue;
        co_return copy;
    }
    throw std::runtime_error("no catalogue");
}

void LocationsViewModel::ensurePinger()
{
    if (m_pinger)
        return;
    // Without the application object no pinger is made, and the next refresh tries again.
    HalvexApp *root = HalvexApp::fromEngine(qmlEngine(this));
    if (!root)
        return;
    // The pinger may ask after the view is gone, hence the guarded pointer. It is read before any
    // suspension: captures live in the lambda object, not in the coroutine's frame.
    LocationPinger::CatalogueSource source =
        [self = QPointer<LocationsViewModel>(this)]() -> QCoro::Task<QList<LocationCountry>> {
        if (!self)
            throw std::runtime_error("view gone");
        return self->catalogueForPings();
    };
    setPinger(std::make_unique<LocationPinger>(std::move(source), root->bridge()));
}

void LocationsViewModel::refreshPings()
{
    ensurePinger();
    if (m_pinger)
        m_pinger->refreshPingsFromUi();
}

void LocationsViewModel::chooseAuto(const QString &label)
{
    // An empty selection is what `autoSelected` reports as automatic; the label only goes out with
    // `appliedOnConnect`.
    QCoro::connect(apply(LocationSelection{}, label), this, [] {});
}

void LocationsViewModel::chooseCountry(const QString &code)
{
    LocationSelection selection;
    selection.country = code;
    QCoro::connect(apply(selection, code), this, [] {});
}

void LocationsViewModel::chooseServer(const QString &code, const QString &city, const QString &serverId,
                                      const QString &label)
{
    LocationSelection selection;
    selection.country = code;
    selection.city = city;
    selection.server = serverId;
    QCoro::connect(apply(selection, label), this, [] {});
}

QCoro::Task<void> LocationsViewModel::apply(LocationSelection selection, QString label)
{
    QPointer<LocationsViewModel> self(this);
    QPointer<AccountProvider> account = m_account;
    QPointer<TunnelProvider> tunnel = m_tunnel;
    if (!account)
        co_return;
    // Taken before the selection is stored, so a change of configuration from here on shows up in
    // the comparison below.
    const std::optional<TunnelConfig> activeBefore = tunnel ? tunnel->activeConfig() : std::optional<TunnelConfig>();
    account->setLocationSelection(selection);
    // Slots run by the call above may destroy the view. Past the emit below only local pointers
    // are used, so the move goes on even if the view closes during the refresh.
    if (!self)
        co_return;
    // With no running tunnel there is nothing to move: the stored selection is enough, and the
    // view is told it applies on connecting.
    if (!tunnel || !TunnelReapply::tunnelUp(*tunnel)) {
        emit appliedOnConnect(label);
        co_return;
    }
    try {
        co_await account->refreshConfig();
    } catch (const std::exception &error) {
        // The stored selection stands; the reconnect still tries with what
        // the configuration has.
        consoleLog(QStringLiteral("[account] location change: configuration refresh failed: ")
                   + QString::fromUtf8(error.what()));
    }
    // A delivery for the new place that changed the active configuration
    // has already started moving the running tunnel there (the account's
    // configuration binder follows it): a second reconnect would restart
    // the tunnel once more when that move has finished first.
    if (!tunnel || tunnel->activeConfig() != activeBefore)
        co_return;
    // Reached when the refresh failed or left the active configuration as it was, so nothing else
    // has moved the tunnel.
    co_await TunnelReapply::reconnect(tunnel);
}
