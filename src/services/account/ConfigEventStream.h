// SPDX-License-Identifier: MIT
#pragma once

#include "EventStreamReader.h"
#include "HttpRequest.h"
#include "ResponseStream.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AccountService;

// The account's configuration event stream: one GET that stays open, whose
// body is read as it arrives. Every line beginning "event:" yields its name;
// data, id, comment and blank lines are ignored. Nothing is sent before
// listen(). After an error or the end of the body the stream is finished and
// calls nothing more; cancel() (or destroying it) stops reading at once.
//
// Errors: AuthException "stream_unauthorized" for 401/403, ApiException
// "stream_http" for any other status but 200, HttpClientException for a
// transport failure or time-out of the headers, ResponseFormatException for
// a body that is not UTF-8.
class ConfigEventStream : public QObject
{
    Q_OBJECT
public:
    struct Listener
    {
        std::function<void(const QString &event)> onEvent;
        std::function<void(std::exception_ptr error)> onError;
        std::function<void()> onDone;
    };

    // service: kept alive while the stream runs (its client sends the request).
    ConfigEventStream(std::shared_ptr<AccountService> service, HttpRequest request, QObject *parent = nullptr);
    ~ConfigEventStream() override;

    // Sends the request; only the first call does anything.
    void listen(Listener listener);
    // No callback runs after this; the transfer is aborted.
    void cancel();
    bool isFinished() const { return m_finished; }

private:
    static QCoro::Task<void> open(QPointer<ConfigEventStream> self, std::shared_ptr<AccountService> service,
                                  HttpRequest request);
    void accept(ResponseStream stream);
    void readAvailable();
    void onReplyFinished();
    // Hands the events to the listener; false when it cancelled the stream.
    bool deliver(const QStringList &events);
    void fail(std::exception_ptr error);
    void finish();
    void release();

    std::shared_ptr<AccountService> m_service;
    HttpRequest m_request;
    Listener m_listener;
    std::optional<ResponseStream> m_stream;
    EventStreamReader m_reader;
    bool m_started = false;
    bool m_finished = false;
};
