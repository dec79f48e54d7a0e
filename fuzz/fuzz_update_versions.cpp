// SPDX-License-Identifier: MIT
// Version comparison of the update check, fed the version texts the update
// endpoint may name (three texts, separated by line breaks). Comparison must
// be an order: reflexive, antisymmetric and transitive.
#include "services/update/UpdateService.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

int sign(qint64 value)
{
    return (value > 0) - (value < 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList versions = text.split(QLatin1Char('\n'));
    while (versions.size() < 3)
        versions.append(QString());
    const QString &a = versions.at(0);
    const QString &b = versions.at(1);
    const QString &c = versions.at(2);

    if (UpdateService::compareVersions(a, a) != 0)
        std::abort();
    const qint64 ab = UpdateService::compareVersions(a, b);
    const qint64 ba = UpdateService::compareVersions(b, a);
    if (sign(ab) != -sign(ba))
        std::abort();
    if (UpdateService::isNewer(a, b) != (ab > 0))
        std::abort();
    const qint64 bc = UpdateService::compareVersions(b, c);
    const qint64 ac = UpdateService::compareVersions(a, c);
    if (ab <= 0 && bc <= 0 && ac > 0)
        std::abort();
    if (ab >= 0 && bc >= 0 && ac < 0)
        std::abort();
    return 0;
}
