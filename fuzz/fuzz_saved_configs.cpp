// SPDX-License-Identifier: MIT
// The saved tunnel configurations as read back from the preferences: a JSON
// array of configuration objects, which may have been damaged or written by
// another version. What was read must survive the next save.
#include "FuzzRecords.h"

#include "services/tunnel/SavedConfigList.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = FuzzRecords::bytes(data, size);
    const SavedConfigList::ReadResult read = SavedConfigList::read(QString::fromUtf8(bytes));
    if (FuzzRecords::mayHoldFeff(bytes))
        return 0;
    // Saved and read again, the list is the same and reads without a problem.
    const QString saved = QString::fromUtf8(SavedConfigList::write(read.configs));
    const SavedConfigList::ReadResult reread = SavedConfigList::read(saved);
    if (!reread.problems.isEmpty() || reread.configs != read.configs)
        std::abort();
    return 0;
}
