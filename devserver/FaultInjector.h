// SPDX-License-Identifier: MIT
#pragma once

#include <httplib.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <map>
#include <mutex>
#include <vector>

// A scripted misbehaviour: on matching requests wait `delayMs`, then (when
// `status` is set) answer with that status and body instead of the route.
struct FaultRule
{
    QString method;      // empty: any method
    QString path;        // exact path, or a prefix when it ends with "*"
    int status = 0;      // 0: only delay
    QByteArray body;
    QString contentType;
    int delayMs = 0;
    int remaining = -1;  // requests left; -1 until cleared

    bool matches(const QString &requestMethod, const QString &requestPath) const;
    QJsonObject toJson() const;
};

// Counts every API request per path and applies the fault rules that test
// control installs.
class FaultInjector
{
public:
    void add(FaultRule rule);
    // Removes the rules of one path (all rules when empty); gives how many.
    int clear(const QString &path);
    QJsonArray rules() const;

    QJsonObject counters() const;
    void resetCounters();

    // Counts the request, applies a matching rule; true when it answered.
    bool intercept(const httplib::Request &req, httplib::Response &res);

private:
    mutable std::mutex m_mutex;
    std::vector<FaultRule> m_rules;
    std::map<QString, int> m_byPath;
    std::map<QString, int> m_byRequest; // "METHOD path"
};
