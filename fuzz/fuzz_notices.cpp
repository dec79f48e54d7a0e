// SPDX-License-Identifier: MIT
// The notices the client shows: the account server's announcements for the
// user and the update endpoint's answer about the latest release. The first
// byte picks which; the rest is the response body.
#include "FuzzRecords.h"

#include "services/announcements/Announcement.h"
#include "services/update/UpdateInfo.h"

using namespace FuzzRecords;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray body = bytes(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        const std::optional<QJsonObject> json = object(body);
        if (!json)
            return 0;
        if (const auto list = attempt([&] { return Announcement::listFromJson(*json); })) {
            for (const Announcement &announcement : *list)
                announcement.toVariantMap();
        }
        return 0;
    }
    attempt([&] { return UpdateInfo::fromAnswer(body); });
    return 0;
}
