// SPDX-License-Identifier: MIT
#pragma once

#include <httplib.h>

#include <QJsonObject>
#include <QString>

#include <optional>
#include <string>

// JSON replies and request reading shared by every route.
class HttpJson {
public:
    static void reply(httplib::Response &res, int status, const QJsonObject &body);
    // {"error": code, "message": message}; the code is the snake_case text
    // the client maps, the message a human-readable explanation.
    static void error(httplib::Response &res, int status, const QString &code, const QString &message = {});
    static void noContent(httplib::Response &res);
    // The body as a JSON object; on anything else answers 400 "invalid_json"
    // and gives none.
    static std::optional<QJsonObject> bodyObject(const httplib::Request &req, httplib::Response &res);
    static QString header(const httplib::Request &req, const char *name);
    static QString param(const httplib::Request &req, const char *name);
    static QString pathMatch(const httplib::Request &req, int index);
    static QString bearerToken(const httplib::Request &req);

    static QString fromStd(const std::string &text) { return QString::fromStdString(text); }
};
