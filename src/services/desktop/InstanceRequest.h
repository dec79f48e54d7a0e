// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

// What a second start of the client asks of the running one, sent as one
// JSON line over the per-user local socket.
struct InstanceRequest {
    enum class Command { Show, OpenLink, Connect, Disconnect, Status };
    Command command = Command::Show;
    // The halvex:// or halvex-login:// link of OpenLink.
    QString link;

    friend bool operator==(const InstanceRequest &, const InstanceRequest &) = default;
};

// Longest line either side accepts; a configuration link is well below it.
inline constexpr qsizetype kInstanceLineLimit = 64 * 1024;

// True for the links the client opens: halvex:// and halvex-login://.
bool isClientLink(const QString &text);

// The request of a start with these positional arguments: the first client
// link, else Show. Other arguments (a file a desktop passed along) are ignored.
InstanceRequest requestForArguments(const QStringList &positional);

// {"command":"open-link","link":"halvex://…"} and a trailing newline.
QByteArray encodeInstanceRequest(const InstanceRequest &request);
// The request of one line (newline optional); none for anything malformed:
// not an object, an unknown command, an OpenLink without a client link, or
// a line over the limit.
std::optional<InstanceRequest> parseInstanceRequest(QByteArrayView line);
