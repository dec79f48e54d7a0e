// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// One of the user's own domain rules: the domain (and its subdomains) goes
// through the tunnel, past it, or is blocked.
//
// Two JSON forms: the stored form {"domain", "action"} of the local list,
// and the overlay entry {"type": "domain_suffix", "value", "action"} that
// the account server and the core exchange. An overlay is a JSON array of
// entries in the order of the list.
struct PersonalRule {
    QString domain;
    QString action;

    static inline const QString DefaultAction = QStringLiteral("bypass");
    static inline const QString OverlayType = QStringLiteral("domain_suffix");

    // The stored form; none when a member has the wrong kind. A missing
    // domain reads as "", a missing action as "bypass".
    static std::optional<PersonalRule> fromStoredJson(const QJsonObject &json);
    // Compact JSON text of the stored form, "domain" first.
    QByteArray toStoredJsonText() const;

    // An overlay: elements that are not objects and entries whose trimmed
    // "value" is empty are dropped; a missing action reads as "bypass";
    // "type" is not checked. A "value" or "action" of another kind than
    // text throws ResponseTypeException.
    static QList<PersonalRule> readOverlay(const QJsonArray &overlay);
    // Compact JSON text of the overlay, each entry's keys in the order
    // "type", "value", "action".
    static QByteArray overlayJsonText(const QList<PersonalRule> &rules);


    bool operator==(const PersonalRule &) const = default;
};
