// SPDX-License-Identifier: MIT
#include "FaultInjector.h"

#include <chrono>
#include <optional>
#include <thread>

// Counts requests, remembers the last one of each path and applies scripted delays or answers.
// intercept() runs before routing, counts the request and looks for the first matching rule;
// record() stores a description after routing. Test code adds and clears rules while requests are
// being served, so one mutex guards the rules, the counters and the stored requests.
bool FaultRule::matches(const QString &requestMethod, const QString &requestPath) const
{
    if (!method.isEmpty() && method.compare(requestMethod, Qt::CaseInsensitive) != 0)
        return false;
    if (path.endsWith(QLatin1Char('*')))
        return requestPath.startsWith(path.chopped(1));
    return requestPath == path;
}

QJsonObject FaultRule::toJson() const
{
    return {{"method", method},
            {"path", path},
            {"status", status},
            {"body", QString::fromUtf8(body)},
            {"content_type", contentType},
            {"delay_ms", delayMs},
            {"remaining", remaining}};
}

// Rules are tried in the order they were added, so an earlier match hides a later one.
void FaultInjector::add(FaultRule rule)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_rules.push_back(std::move(rule));
}

int FaultInjector::clear(const QString &path)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    const auto before = m_rules.size();
    if (path.isEmpty())
        m_rules.clear();
    else
        std::erase_if(m_rules, [&](const FaultRule &rule) { return rule.path == path; });
    return static_cast<int>(before - m_rules.size());
}

QJsonArray FaultInjector::rules() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    QJsonArray out;
    for (const FaultRule &rule : m_rules)
        out.append(rule.toJson());
    return out;
}

// Both maps are read under one lock, so the two sets of counts belong to the same moment.
QJsonObject FaultInjector::counters() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    QJsonObject paths;
    for (const auto &[path, count] : m_byPath)
        paths.insert(path, count);
    QJsonObject requests;
    for (const auto &[request, count] : m_byRequest)
        requests.insert(request, count);
    return {{"paths", paths}, {"requests", requests}};
}

namespace {

QJsonObject describe(const httplib::Request &req)
{
    QJsonObject query;
    // A parameter given twice keeps one value, as a later insert replaces the earlier.
    for (const auto &[name, value] : req.params)
        query.insert(QString::fromStdString(name), QString::fromStdString(value));
    const std::string authorization = req.get_header_value("Authorization");
    const QString scheme = QString::fromStdString(authorization.substr(0, authorization.find(' ')));
    return {{"method", QString::fromStdString(req.method)},
            {"query", query},
            {"user_agent", QString::fromStdString(req.get_header_value("User-Agent"))},
            {"content_type", QString::fromStdString(req.get_header_value("Content-Type"))},
            {"authorization_scheme", scheme},
            {"body", QString::fromStdString(req.body)}};
}

} // namespace

// Installed fault rules survive this; clear() removes those.
void FaultInjector::resetCounters()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_byPath.clear();
    m_byRequest.clear();
    m_lastByPath.clear();
}

void FaultInjector::record(const httplib::Request &req)
{
    // Built before the lock is taken, so other requests do not wait for the conversion.
    QJsonObject seen = describe(req);
    std::lock_guard<std::mutex> guard(m_mutex);
    m_lastByPath[QString::fromStdString(req.path)] = std::move(seen);
}

// Gives a copy, which stays valid when a newer request replaces the stored one.
std::optional<QJsonObject> FaultInjector::lastRequest(const QString &path) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    const auto it = m_lastByPath.find(path);
    if (it == m_lastByPath.end())
        return std::nullopt;
    return it->second;
}


int FaultInjector::pathsKept() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return static_cast<int>(m_byRequest.size() + m_lastByPath.size());
}

bool FaultInjector::intercept(const httplib::Request &req, httplib::Response &res)
{
    const QString method = QString::fromStdString(req.method);
    const QString path = QString::fromStdString(req.path);
    std::optional<FaultRule> applied;
    {
        // The lock covers just the counting and the choice of a rule. Holding it through the delay
        // below would stall all other API requests.
        std::lock_guard<std::mutex> guard(m_mutex);
        ++m_byPath[path];
        ++m_byRequest[method + QLatin1Char(' ') + path];
        for (auto it = m_rules.begin(); it != m_rules.end(); ++it) {
            if (!it->matches(method, path))
                continue;
            // Copied because the rule may be erased on the next line.
            applied = *it;
            // A rule with 2 left drops to 1 on its first match and is erased on its second. The -1
            // rule is not counted down. Erasing invalidates the iterator, so the loop has to end
            // here.
            if (it->remaining > 0 && --it->remaining == 0)
                m_rules.erase(it);
            break;
        }
    }
    if (!applied)
        return false;
    if (applied->delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(applied->delayMs));
    // A rule that only delays lets the route answer as usual.
    if (applied->status == 0)
        return false;
    res.status = applied->status;
    // Tells the server's error handler to leave this answer alone, even with an empty body.
    res.set_header("X-Devserver-Forced", "1");
    const QString contentType = applied->contentType.isEmpty() ? QStringLiteral("application/json")
                                                               : applied->contentType;
    res.set_content(applied->body.toStdString(), contentType.toStdString());
    return true;
}
