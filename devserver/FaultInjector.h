// SPDX-License-Identifier: MIT
#pragma once

#include <httplib.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <map>
#include <optional>
#include <mutex>
#include <vector>

// A scripted misbehaviour: on matching requests wait `delayMs`, then (when
// `status` is set) answer with that status and body instead of the route.
struct FaultRule {
    QString method; // empty: any method
    QString path;   // exact path, or a prefix when it ends with "*"
    int status = 0; // 0: only delay
    QByteArray body;
    QString contentType;
    int delayMs = 0;
    int remaining = -1; // requests left; -1 until cleared

    bool matches(const QString &requestMethod, const QString &requestPath) const;
    QJsonObject toJson() const;
};

// Counts every API request per path, keeps the last one of each path, and
// applies the fault rules that test control installs.
class FaultInjector {
public:
    void add(FaultRule rule);
    // Removes the rules of one path (all rules when empty); gives how many.
    int clear(const QString &path);
    QJsonArray rules() const;

    QJsonObject counters() const;
    // Forgets the counters and the recorded requests.
    void resetCounters();
    // The last request to that path: "method", "query" (an object of the
    // parameters), "user_agent", "content_type", "authorization_scheme"
    // (the word before the credentials, never the credentials) and "body"
    // (as text); none before the first one.
    std::optional<QJsonObject> lastRequest(const QString &path) const;
    // How many paths the counters and the recorded requests keep.
    int pathsKept() const;
    // Keeps the request as the last one of its path (called once the body
    // has been read; a forced answer leaves the body unread and empty).
    void record(const httplib::Request &req);

    // Counts the request, applies a matching rule; true when it answered.
    bool intercept(const httplib::Request &req, httplib::Response &res);

private:
    mutable std::mutex m_mutex;
    std::vector<FaultRule> m_rules;
    std::map<QString, int> m_byPath;
    std::map<QString, int> m_byRequest; // "METHOD path"
    std::map<QString, QJsonObject> m_lastByPath;
};
