// SPDX-License-Identifier: MIT
#pragma once

#include <httplib.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// Typed reads of a request body. The first mismatch (a required key missing,
// a key of another JSON type) is remembered; rejectIfInvalid() then answers
// 400 "invalid_input" naming the key.
class BodyReader {
public:
    explicit BodyReader(QJsonObject body);

    QString string(const char *key, bool required = false);
    bool boolean(const char *key, bool fallback);
    // A JSON number with an integral value.
    std::optional<qint64> integer(const char *key, bool required = false);
    std::optional<QJsonArray> array(const char *key, bool required = false);
    std::optional<QJsonObject> object(const char *key, bool required = false);
    bool has(const char *key) const;
    // The whole body, for the few routes that take parts of it as they are.
    const QJsonObject &json() const { return m_body; }

    bool valid() const { return m_problem.isEmpty(); }
    // Answers 400 and gives true when a read failed.
    bool rejectIfInvalid(httplib::Response &res) const;

private:
    void note(const QString &problem);

    QJsonObject m_body;
    QString m_problem;
};
