// SPDX-License-Identifier: MIT
#include "ConnectivityProbe.h"

#include "util/SharedOperation.h"

#include <QHostInfo>

#include <memory>

HostLookupProbe::HostLookupProbe(QString hostName) : m_hostName(std::move(hostName)) { }

QCoro::Task<ConnectivityProbe::Outcome> HostLookupProbe::probe()
{
    auto lookup = std::make_unique<SharedOperation>();
    auto info = std::make_shared<QHostInfo>();
    SharedOperation *done = lookup.get();
    QHostInfo::lookupHost(m_hostName, done, [done, info](const QHostInfo &result) {
        *info = result;
        done->finish();
    });
    co_await lookup->wait();
    switch (info->error()) {
    case QHostInfo::NoError:
        co_return info->addresses().isEmpty() ? Outcome::SocketFailure : Outcome::Resolved;
    case QHostInfo::HostNotFound:
    case QHostInfo::UnknownError:
        // The resolver could not reach anything: the network is gone.
        co_return Outcome::SocketFailure;
    }
    co_return Outcome::OtherFailure;
}
