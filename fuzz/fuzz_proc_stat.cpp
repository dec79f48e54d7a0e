// SPDX-License-Identifier: MIT
// The start time polkit is given for this process, read from the text of
// /proc/<pid>/stat, whose command name (field 2) anyone who names a program
// chooses. A value found is one of the input's own numbers, standing after
// the last ')'.
#include "platform/linux/PolkitAuthenticator.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray stat(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<quint64> startTime = PolkitAuthenticator::startTimeFromStat(stat);
    if (!startTime)
        return 0;
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0 || !stat.mid(close).contains(QByteArray::number(*startTime)))
        std::abort();
    return 0;
}
