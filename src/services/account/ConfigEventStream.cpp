// SPDX-License-Identifier: MIT
#include "ConfigEventStream.h"

#include "AccountService.h"
#include "ApiException.h"
#include "AuthException.h"
#include "HttpClientException.h"
#include "ResponseFormatException.h"
#include "util/StartDetached.h"

#include <QCoro/QCoroTask>
#include <QNetworkReply>

namespace {

// Keeps one HTTP response open and turns its body into events for a listener. listen() starts
// open(), which awaits the headers and passes the response to accept(); from there the reply's
// signals drive readAvailable() and onReplyFinished(), while a timer watches for silence. Every
// end goes through fail(), finish(), cancel() or the destructor, which set m_finished and release
// the reply. A callback may cancel or destroy the stream, so code that runs after one checks a
// QPointer before touching a member.
ResponseFormatException unreadable(EventStreamReader::Failure failure)
{
    if (failure == EventStreamReader::Failure::LineTooLong)
        return ResponseFormatException(
            QStringLiteral("event stream line longer than %1 characters").arg(EventStreamReader::MaxLineLength));
    return ResponseFormatException(QStringLiteral("event stream is not valid UTF-8"));
}

} // namespace

ConfigEventStream::ConfigEventStream(std::shared_ptr<AccountService> service, HttpRequest request, QObject *parent)
    : QObject(parent), m_service(std::move(service)), m_request(std::move(request))
{
    m_silence.setSingleShot(true);
    connect(&m_silence, &QTimer::timeout, this, &ConfigEventStream::onSilence);
}

ConfigEventStream::~ConfigEventStream()
{
    m_finished = true;
    release();
}

void ConfigEventStream::listen(Listener listener)
{
    if (m_started)
        return;
    m_started = true;
    m_listener = std::move(listener);
    startDetached(open(QPointer<ConfigEventStream>(this), m_service, m_request));
}

void ConfigEventStream::cancel()
{
    m_finished = true;
    m_listener = {};
    release();
}

QCoro::Task<void> ConfigEventStream::open(QPointer<ConfigEventStream> self, std::shared_ptr<AccountService> service,
                                          HttpRequest request)
{
    // A static coroutine holding its own references: the stream may be gone
    // when the headers arrive, and then the reply is simply dropped (aborted).
    std::optional<ResponseStream> stream;
    // Kept instead of handled in the catch block, so that the one check below covers a failed
    // request as well as a successful one.
    std::exception_ptr failure;
    try {
        stream.emplace(co_await service->client().open(request));
    } catch (...) {
        failure = std::current_exception();
    }
    // self must be tested first: it is null once the stream is destroyed, and m_finished may have
    // been set by cancel() while the headers were pending.
    if (!self || self->m_finished)
        co_return;
    if (failure) {
        self->fail(failure);
        co_return;
    }
    self->accept(std::move(*stream));
}

void ConfigEventStream::accept(ResponseStream stream)
{
    const int status = stream.status();
    if (status == 401 || status == 403) {
        fail(std::make_exception_ptr(AuthException(QStringLiteral("stream_unauthorized"), status)));
        return;
    }
    if (status != 200) {
        fail(std::make_exception_ptr(ApiException(QStringLiteral("stream_http"), status)));
        return;
    }
    m_stream.emplace(std::move(stream));
    QNetworkReply *reply = m_stream->reply();
    if (!reply) {
        finish();
        return;
    }
    connect(reply, &QNetworkReply::readyRead, this, &ConfigEventStream::readAvailable);
    connect(reply, &QNetworkReply::finished, this, &ConfigEventStream::onReplyFinished);
    m_silence.start(m_silenceLimit);
    QPointer<ConfigEventStream> self(this);
    // A copy: the listener may cancel (and so clear) this stream.
    if (const auto onOpen = m_listener.onOpen)
        onOpen();
    if (!self || m_finished)
        return;
    // Part of the body may have come with the headers.
    readAvailable();
    if (self && !m_finished && reply->isFinished())
        onReplyFinished();
}

void ConfigEventStream::readAvailable()
{
    if (m_finished || !m_stream || !m_stream->reply())
        return;
    const QByteArray received = m_stream->reply()->readAll();
    if (received.isEmpty())
        return;
    // Any bytes restart the full limit, even those that give no event, such as a comment line.
    m_silence.start(m_silenceLimit);
    const std::optional<QStringList> events = m_reader.feed(received);
    if (!events) {
        fail(std::make_exception_ptr(unreadable(m_reader.failure())));
        return;
    }
    deliver(*events);
}

void ConfigEventStream::onReplyFinished()
{
    if (m_finished || !m_stream || !m_stream->reply())
        return;
    QNetworkReply *reply = m_stream->reply();
    QPointer<ConfigEventStream> self(this);
    // Drains what is left before looking at the error, so events that arrived ahead of a broken
    // connection are still delivered.
    readAvailable();
    if (!self || m_finished)
        return;
    if (reply->error() != QNetworkReply::NoError) {
        fail(std::make_exception_ptr(HttpClientException::fromReply(*reply)));
        return;
    }
    const std::optional<QStringList> last = m_reader.finish();
    if (!last) {
        fail(std::make_exception_ptr(unreadable(m_reader.failure())));
        return;
    }
    // A listener that cancels or destroys the stream on the last event gets no onDone, and this
    // object is not touched again.
    if (deliver(*last))
        finish();
}

void ConfigEventStream::onSilence()
{
    if (m_finished)
        return;
    // Rounds up to whole seconds: 45000 ms reads as 45s, 1500 ms as 2s.
    const qint64 seconds = std::chrono::ceil<std::chrono::seconds>(m_silenceLimit).count();
    fail(std::make_exception_ptr(HttpClientException(HttpClientException::Kind::Timeout,
                                                     QStringLiteral("event stream silent for %1s").arg(seconds),
                                                     m_request.url)));
}

bool ConfigEventStream::deliver(const QStringList &events)
{
    QPointer<ConfigEventStream> self(this);
    for (const QString &name : events) {
        // A copy: the listener may cancel (and so clear) this stream.
        const auto onEvent = m_listener.onEvent;
        if (onEvent)
            onEvent(name);
        if (!self || m_finished)
            return false;
    }
    return true;
}

void ConfigEventStream::fail(std::exception_ptr error)
{
    if (m_finished)
        return;
    // Copied out because m_listener is cleared before the call. The callback runs last, when the
    // stream is already finished and released, so it may destroy this object.
    const auto onError = m_listener.onError;
    m_finished = true;
    m_listener = {};
    release();
    if (onError)
        onError(error);
}

void ConfigEventStream::finish()
{
    if (m_finished)
        return;
    const auto onDone = m_listener.onDone;
    // Set before the callback runs, so a nested fail() or finish() returns at once and at most one
    // of onError and onDone is called.
    m_finished = true;
    m_listener = {};
    release();
    if (onDone)
        onDone();
}

void ConfigEventStream::release()
{
    m_silence.stop();
    if (!m_stream)
        return;
    // Disconnected before the stream is dropped, so that no late signal of the reply calls back
    // into this object.
    if (QNetworkReply *reply = m_stream->reply())
        disconnect(reply, nullptr, this, nullptr);
    m_stream.reset();
}
