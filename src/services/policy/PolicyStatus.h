// SPDX-License-Identifier: MIT
#pragma once

#include "PolicyCategory.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// The core's policy status: whether a bundle is in force, why not, its
// revision, how many of its rules are active, and its categories.
struct PolicyStatus {
    bool active = false;
    // "not_started", "no_url", "parse_error" (set by the client only) or
    // another reason the subscription is inactive.
    QString reason;
    qint64 bundleRev = 0;
    qint64 activeRuleCount = 0;
    QList<PolicyCategory> categories;

    static inline const QString ParseErrorReason = QStringLiteral("parse_error");

    // Before the first status arrives.
    static PolicyStatus initial() { return {}; }
    // What a status that cannot be read becomes.
    static PolicyStatus parseError();

    // The core's status text. Throws ResponseFormatException for text that
    // is not JSON, ResponseTypeException for JSON of the wrong shape
    // ("active_rule_count" and "rule_count" must be integer literals;
    // "bundle_rev" may be any number and is truncated).
    static PolicyStatus fromJsonText(const QByteArray &text);
    static PolicyStatus fromJson(const QVariantMap &json);


    bool operator==(const PolicyStatus &) const = default;
};
