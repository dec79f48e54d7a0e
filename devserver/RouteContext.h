// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class AuthGuard;
class Clock;
class FaultInjector;
class LocationCatalog;
class PasswordHasher;
class StateStore;
class StreamHub;

// What the route groups share. Everything here outlives the HTTP server.
struct RouteContext {
    StateStore &store;
    Clock &clock;
    StreamHub &streams;
    const LocationCatalog &catalog;
    const PasswordHasher &hasher;
    AuthGuard &auth;
    FaultInjector &faults;
    QString origin; // "http://127.0.0.1:<port>", the emulator's web origin

    // A stored link: a path beginning with "/" is placed under the origin.
    QString absoluteUrl(const QString &link) const { return link.startsWith(QLatin1Char('/')) ? origin + link : link; }
};
