// SPDX-License-Identifier: MIT
#include "DerivedMachineId.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>

namespace DerivedMachineId {

// Checks and decodes the id, then hashes and formats it without keeping state, so the same id in
// either letter case gives the same UUID.
std::optional<QString> derive(const QString &machineIdHex)
{
    static const QRegularExpression hex128(QStringLiteral("^[0-9a-fA-F]{32}$"));
    const QString trimmed = machineIdHex.trimmed();
    if (!hex128.match(trimmed).hasMatch())
        return std::nullopt;
    const QByteArray key = QByteArray::fromHex(trimmed.toLatin1());
    const QByteArray application = QByteArray::fromHex(ApplicationId);
    // The message comes before the key in this call; swapping the two would change every derived
    // id.
    QByteArray id = QMessageAuthenticationCode::hash(application, key, QCryptographicHash::Sha256).left(16);
    // The low four bits stay and the high digit becomes 4, so 0xAB turns into 0x4B.
    id[6] = char((quint8(id[6]) & 0x0F) | 0x40);
    id[8] = char((quint8(id[8]) & 0x3F) | 0x80);
    const QString text = QString::fromLatin1(id.toHex());
    return text.left(8) + u'-' + text.mid(8, 4) + u'-' + text.mid(12, 4) + u'-' + text.mid(16, 4) + u'-' + text.mid(20);
}

} // namespace DerivedMachineId
