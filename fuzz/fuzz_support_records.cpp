// SPDX-License-Identifier: MIT
// The support endpoints' answers: a ticket with its conversation, the ticket
// list, the unread count and the answer to a new ticket. The first byte
// picks which; the rest is the response body.
#include "FuzzRecords.h"

#include "services/support/SupportSubmitResult.h"
#include "services/support/SupportTicketThread.h"

#include <cstdlib>

using namespace FuzzRecords;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray body = bytes(data + 1, size - 1);
    const unsigned selector = data[0] % 4;
    if (selector == 3) {
        SupportSubmitResult::numberFromAnswer(body);
        return 0;
    }
    const std::optional<QJsonObject> json = object(body);
    if (!json)
        return 0;
    switch (selector) {
    case 0:
        attempt([&] { return SupportTicketThread::fromJson(*json); });
        break;
    case 1:
        attempt([&] { return SupportTicketSummary::listFromJson(*json); });
        break;
    case 2:
        attempt([&] { return JsonFields::optionalInteger(*json, QStringLiteral("count")); });
        break;
    }
    return 0;
}
