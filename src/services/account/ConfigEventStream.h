// SPDX-License-Identifier: MIT
#pragma once

#include "EventStreamReader.h"
#include "HttpRequest.h"
#include "ResponseStream.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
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
// A stream from which nothing arrived (the server's heartbeat included) for
// the silence limit is taken for dead: after sleep or a change of network a
// half-open connection would otherwise wait for ever.
//
// Errors: AuthException "stream_unauthorized" for 401/403, ApiException
// "stream_http" for any other status but 200, HttpClientException for a
// transport failure, a time-out of the headers or a silent body,
// ResponseFormatException for a body that is not UTF-8 or has a line longer
// than EventStreamReader::MaxLineLength.
class ConfigEventStream : public QObject {
    Q_OBJECT
public:
    struct Listener {
        // The server accepted the stream (status 200); events may follow.
        std::function<void()> onOpen;
        std::function<void(const QString &event)> onEvent;
        std::function<void(std::exception_ptr error)> onError;
        std::function<void()> onDone;
    };

    // service: kept alive while the stream runs (its client sends the request).
    ConfigEventStream(std::shared_ptr<AccountService> service, HttpRequest request, QObject *parent = nullptr);
    ~ConfigEventStream() override;

    // The server sends a heartbeat every 15 s; three of them missed is silence.
    static constexpr std::chrono::milliseconds DefaultSilenceLimit{45000};

    // Set before listen().
    void setSilenceLimit(std::chrono::milliseconds limit) { m_silenceLimit = limit; }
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
    void onSilence();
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
    std::chrono::milliseconds m_silenceLimit = DefaultSilenceLimit;
    QTimer m_silence;
    bool m_started = false;
    bool m_finished = false;
};
