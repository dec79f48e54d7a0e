// SPDX-License-Identifier: MIT
#include "DerivedMachineId.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <algorithm>

namespace DerivedMachineId {

namespace {

// 128 bits in hexadecimal, as /etc/machine-id holds them. Checked by hand:
// a regular expression here would load and compile PCRE at every start.
bool isHex128(const QString &text)
{
    return text.size() == 32 && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
           });
}

} // namespace

std::optional<QString> derive(const QString &machineIdHex)
{
    const QString trimmed = machineIdHex.trimmed();
    if (!isHex128(trimmed))
        return std::nullopt;
    const QByteArray key = QByteArray::fromHex(trimmed.toLatin1());
    const QByteArray application = QByteArray::fromHex(ApplicationId);
    QByteArray id = QMessageAuthenticationCode::hash(application, key, QCryptographicHash::Sha256).left(16);
    id[6] = char((quint8(id[6]) & 0x0F) | 0x40);
    id[8] = char((quint8(id[8]) & 0x3F) | 0x80);
    const QString text = QString::fromLatin1(id.toHex());
    return text.left(8) + u'-' + text.mid(8, 4) + u'-' + text.mid(12, 4) + u'-' + text.mid(16, 4) + u'-' + text.mid(20);
}

} // namespace DerivedMachineId
