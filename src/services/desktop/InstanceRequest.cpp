// SPDX-License-Identifier: MIT
#include "InstanceRequest.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <utility>

namespace {

// Converts requests to and from their JSON line, and picks the request that a command line stands
// for. This table serves both directions, nameOf when encoding and commandNamed when parsing, so a
// new command needs one entry here and a larger array size. Links pass the same isClientLink test
// when picked from arguments and when parsed.
constexpr std::array<std::pair<InstanceRequest::Command, const char *>, 5> kCommandNames{{
    {InstanceRequest::Command::Show, "show"},
    {InstanceRequest::Command::OpenLink, "open-link"},
    {InstanceRequest::Command::Connect, "connect"},
    {InstanceRequest::Command::Disconnect, "disconnect"},
    {InstanceRequest::Command::Status, "status"},
}};

const char *nameOf(InstanceRequest::Command command)
{
    for (const auto &[value, name] : kCommandNames) {
        if (value == command)
            return name;
    }
    // Reached only by a command that has no table entry.
    return "show";
}

std::optional<InstanceRequest::Command> commandNamed(const QString &text)
{
    for (const auto &[value, name] : kCommandNames) {
        if (text == QLatin1String(name))
            return value;
    }
    return std::nullopt;
}

} // namespace

bool isClientLink(const QString &text)
{
    // The cap is 32768 UTF-16 units, half the line limit, which leaves a plain ASCII link room for
    // the JSON around it.
    if (text.size() > kInstanceLineLimit / 2)
        return false;
    return text.startsWith(QLatin1String("halvex://"), Qt::CaseInsensitive)
           || text.startsWith(QLatin1String("halvex-login://"), Qt::CaseInsensitive);
}

InstanceRequest requestForArguments(const QStringList &positional)
{
    for (const QString &argument : positional) {
        if (isClientLink(argument))
            return {InstanceRequest::Command::OpenLink, argument};
    }
    return {};
}

QByteArray encodeInstanceRequest(const InstanceRequest &request)
{
    QJsonObject object{{QStringLiteral("command"), QLatin1String(nameOf(request.command))}};
    // A link set on any other command is not sent.
    if (request.command == InstanceRequest::Command::OpenLink)
        object.insert(QStringLiteral("link"), request.link);
    // Compact output holds no line breaks and JSON escapes those inside strings, so the newline
    // added here is the only one and marks the end.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<InstanceRequest> parseInstanceRequest(QByteArrayView line)
{
    // Measured before the newline is removed, so the newline counts towards the limit.
    if (line.size() > kInstanceLineLimit)
        return std::nullopt;
    if (line.endsWith('\n'))
        line.chop(1);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // A missing or non-string command reads as empty text, which matches no table entry.
    const std::optional<InstanceRequest::Command> command =
        commandNamed(object.value(QLatin1String("command")).toString());
    if (!command)
        return std::nullopt;
    InstanceRequest request{*command, {}};
    if (*command == InstanceRequest::Command::OpenLink) {
        request.link = object.value(QLatin1String("link")).toString();
        // Checked again because the line comes from another process, which need not have used
        // requestForArguments.
        if (!isClientLink(request.link))
            return std::nullopt;
    }
    return request;
}
