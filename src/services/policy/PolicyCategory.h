// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// One category of the core's policy bundle (streaming, banking, ...): the
// server's choice, the user's override and the action of its rules.
struct PolicyCategory {
    QString code;
    QString name;
    QString description;
    QString defaultAction = QStringLiteral("tunnel");
    bool serverEnabled = false;
    // The user's override; none when the user has not chosen.
    std::optional<bool> userOverride;
    QString actionOverride;
    qint64 ruleCount = 0;

    // From one element of the status' "categories" (a LiteralJson object).
    // Throws ResponseTypeException for a member of the wrong kind.
    static PolicyCategory fromJson(const QVariantMap &json);

    // The user's override wins; without one the server decides.
    bool inForce() const { return userOverride ? *userOverride : serverEnabled; }
    QString effectiveAction() const { return actionOverride.isEmpty() ? defaultAction : actionOverride; }


    bool operator==(const PolicyCategory &) const = default;
};
