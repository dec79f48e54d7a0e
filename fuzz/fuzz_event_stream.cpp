// SPDX-License-Identifier: MIT
// The reader of the account server's configuration event stream, fed a body
// as the network may deliver it: the same bytes cut into arbitrary pieces.
#include "services/account/EventStreamReader.h"

#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

struct Outcome {
    QStringList events;
    bool malformed = false;
};

// Reads `body` in pieces whose lengths cycle through `cuts` (a whole body
// when `cuts` is empty).
Outcome read(const QByteArray &body, const QByteArray &cuts)
{
    EventStreamReader reader;
    Outcome outcome;
    qsizetype at = 0;
    qsizetype cut = 0;
    while (at < body.size()) {
        const qsizetype length = cuts.isEmpty() ? body.size()
                                                : 1 + static_cast<unsigned char>(cuts.at(cut++ % cuts.size())) % 16;
        const std::optional<QStringList> events = reader.feed(body.mid(at, length));
        if (!events) {
            outcome.malformed = true;
            return outcome;
        }
        outcome.events += *events;
        at += length;
    }
    const std::optional<QStringList> last = reader.finish();
    if (!last) {
        outcome.malformed = true;
        return outcome;
    }
    outcome.events += *last;
    return outcome;
}

} // namespace

// The first byte says how many of the following bytes give the piece
// lengths; the rest is the body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype cutCount = std::min<qsizetype>(data[0] % 8, input.size());
    const QByteArray cuts = input.left(cutCount);
    const QByteArray body = input.mid(cutCount);

    const Outcome whole = read(body, {});
    const Outcome pieces = read(body, cuts.isEmpty() ? QByteArray(1, '\0') : cuts);
    // However the body is cut, it is UTF-8 or it is not ...
    if (whole.malformed != pieces.malformed)
        std::abort();
    // ... and a readable body gives the same events.
    if (!whole.malformed && whole.events != pieces.events)
        std::abort();
    for (const QString &name : whole.events) {
        if (name != name.trimmed() || name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')))
            std::abort();
    }
    return 0;
}
