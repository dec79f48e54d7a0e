// SPDX-License-Identifier: MIT
#pragma once

#include "services/desktop/InstanceRequest.h"

#include <QByteArray>
#include <QJsonObject>

class HalvexApp;

// Carries out what a second start asks of this client: come to the front,
// open a link, connect, disconnect, or tell its status.
class DesktopCommands {
public:
    explicit DesktopCommands(HalvexApp &root) : m_root(root) { }

    // The answer line (without its newline) to send back.
    QByteArray answer(const InstanceRequest &request);

    // {"running":true,"signed_in":…,"state":"connected","server":…,
    //  "country":…,"city":…,"bytes_up":…,"bytes_down":…,"connected_since":…}
    QJsonObject status() const;

private:
    void bringToFront();

    HalvexApp &m_root;
};
