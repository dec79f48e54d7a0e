// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <utility>

// A JSON object that keeps its keys in insertion order when written (request
// bodies list their fields in a fixed order). Inserting an existing key
// replaces its value in place, as merging one map into another does.
class OrderedJsonObject {
public:
    void insert(const QString &key, const QJsonValue &value);
    void merge(const OrderedJsonObject &other);

    bool contains(const QString &key) const;
    QJsonValue value(const QString &key) const;
    QStringList keys() const;
    QJsonObject toObject() const;
    // Compact JSON text in insertion order.
    QByteArray toJson() const;

private:
    QList<std::pair<QString, QJsonValue>> m_fields;
};
