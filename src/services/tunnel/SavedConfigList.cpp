// SPDX-License-Identifier: MIT
#include "SavedConfigList.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace SavedConfigList {

ReadResult read(const QString &text)
{
    ReadResult result;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (!doc.isArray()) {
        result.problems.append(QStringLiteral("saved_configs is unreadable (") + parseError.errorString()
                               + QLatin1Char(')'));
        return result;
    }
    const QJsonArray list = doc.array();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!list.at(i).isObject()) {
            result.problems.append(QStringLiteral("saved_configs: skipped entry %1: not an object").arg(i));
            continue;
        }
        try {
            result.configs.append(TunnelConfig::fromMap(list.at(i).toObject()));
        } catch (const TunnelConfigError &e) {
            result.problems.append(QStringLiteral("saved_configs: skipped entry %1: ").arg(i)
                                   + QString::fromUtf8(e.what()));
        }
    }
    return result;
}

QByteArray write(const QList<TunnelConfig> &configs)
{
    QByteArray list("[");
    list.reserve(configs.size() * 384);
    for (qsizetype i = 0; i < configs.size(); ++i) {
        if (i > 0)
            list += ',';
        configs.at(i).appendJson(list);
    }
    list += ']';
    return list;
}

} // namespace SavedConfigList
