// SPDX-License-Identifier: MIT
#include "AccountConfig.h"

#include "Secrets.h"
#include "TimeText.h"

#include <QJsonDocument>

// Builds an account's configuration, tags it and announces changes to it. The nodes and the
// location come from the catalog, the rest from the stored account. The expiry is counted from the
// stored issue time and no clock is read, so the same account and the same catalog answers give
// the same object and the same tag. Code that alters an account must call markChanged before
// changeEvent, because the event carries the revision and issue time as they stand then.
QJsonObject AccountConfig::build(const Account &account, const LocationCatalog &catalog, const LocationQuery &query)
{
    QString mode;
    QJsonArray nodes = catalog.nodesFor(query, &mode);
    // An override replaces the nodes and the mode only; the entry node below still comes from the
    // catalog.
    if (account.config.nodesOverride) {
        nodes = *account.config.nodesOverride;
        mode = QStringLiteral("override");
    }
    QJsonObject location{{"mode", mode}};
    const QJsonObject entry = catalog.entryNodeFor(query);
    if (!entry.isEmpty())
        location.insert(QLatin1String("entry"), entry);

    return {{"revision", account.config.revision},
            {"issued_at", TimeText::json(account.config.issuedAt)},
            {"expires_at", TimeText::json(account.config.issuedAt.addDays(ValidityDays))},
            {"tunnel", QJsonObject{{"user_id", account.config.tunnelUserId}, {"psk", account.config.psk}}},
            {"nodes", nodes},
            {"location", location},
            {"policy_disabled", account.policy.disabled},
            {"policy_overlay", account.policy.overlay}};
}

QString AccountConfig::entityTag(const QJsonObject &config)
{
    // QJsonObject keeps its keys sorted, so equal objects serialise to equal bytes. The quotes
    // belong to the tag, and ifNoneMatchHits compares with them included.
    const QString digest = Secrets::sha256Hex(QJsonDocument(config).toJson(QJsonDocument::Compact));
    return QLatin1Char('"') + digest.left(32) + QLatin1Char('"');
}

bool AccountConfig::ifNoneMatchHits(const std::string &header, const QString &tag)
{
    const QString text = QString::fromStdString(header).trimmed();
    if (text.isEmpty())
        return false;
    if (text == QLatin1String("*"))
        return true;
    for (QString candidate : text.split(QLatin1Char(','))) {
        candidate = candidate.trimmed();
        // If-None-Match uses weak comparison, so W/"ab" has to match the tag "ab".
        if (candidate.startsWith(QLatin1String("W/")))
            candidate = candidate.mid(2);
        if (candidate == tag)
            return true;
    }
    return false;
}

void AccountConfig::markChanged(Account &account, const QDateTime &now)
{
    ++account.config.revision;
    // Whole seconds, and always later than the previous stamp, so two changes
    // within one second still give different configurations.
    QDateTime stamp = now.addMSecs(-now.time().msec());
    // With a stored stamp of 12:00:05, a change at 12:00:05.700 is cut to 12:00:05 and becomes
    // 12:00:06. Another in that second gets 12:00:07, so the stamp can run ahead of the clock.
    if (account.config.issuedAt.isValid() && stamp <= account.config.issuedAt)
        stamp = account.config.issuedAt.addSecs(1);
    account.config.issuedAt = stamp;
}

StreamEvent AccountConfig::changeEvent(const Account &account)
{
    const QJsonObject data{{"revision", account.config.revision},
                           {"issued_at", TimeText::json(account.config.issuedAt)}};
    return {QByteArrayLiteral("config_changed"), QJsonDocument(data).toJson(QJsonDocument::Compact)};
}
