// SPDX-License-Identifier: MIT
#include "HttpJson.h"

#include <QJsonDocument>

// Turns httplib requests and responses into Qt JSON values and back, holding no state of its own.
// Error answers and the refusal of a malformed body both end in the same reply call, so they share
// one content type and compact form.
void HttpJson::reply(httplib::Response &res, int status, const QJsonObject &body)
{
    res.status = status;
    res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
}

void HttpJson::error(httplib::Response &res, int status, const QString &code, const QString &message)
{
    QJsonObject body{{"error", code}};
    // An empty message leaves the key out altogether, so the body is then just the error code.
    if (!message.isEmpty())
        body.insert(QLatin1String("message"), message);
    reply(res, status, body);
}

void HttpJson::noContent(httplib::Response &res)
{
    res.status = 204;
    res.body.clear();
}

std::optional<QJsonObject> HttpJson::bodyObject(const httplib::Request &req, httplib::Response &res)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &parseError);
    // An empty body fails to parse, while "[]" parses but is no object; both get the same 400.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        error(res, 400, QStringLiteral("invalid_json"), QStringLiteral("The request body must be a JSON object"));
        return std::nullopt;
    }
    return document.object();
}

QString HttpJson::header(const httplib::Request &req, const char *name)
{
    return fromStd(req.get_header_value(name));
}

QString HttpJson::param(const httplib::Request &req, const char *name)
{
    return fromStd(req.get_param_value(name));
}

QString HttpJson::pathMatch(const httplib::Request &req, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= req.matches.size())
        return {};
    return fromStd(req.matches[index].str());
}

QString HttpJson::bearerToken(const httplib::Request &req)
{
    const QString value = header(req, "Authorization").trimmed();
    // Because the value is trimmed first, "Bearer " without credentials no longer matches the
    // prefix and gives an empty token.
    if (!value.startsWith(QLatin1String("Bearer "), Qt::CaseInsensitive))
        return {};
    return value.mid(7).trimmed();
}
