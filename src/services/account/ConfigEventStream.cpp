// SPDX-License-Identifier: MIT
#include "ConfigEventStream.h"

#include "AccountService.h"
#include "ApiException.h"
#include "AuthException.h"
#include "HttpClientException.h"
#include "ResponseFormatException.h"

#include <QCoro/QCoroTask>
#include <QNetworkReply>

namespace {

const QLatin1String EventPrefix("event:");

template<typename T>
void startDetached(QCoro::Task<T> &&task)
{
    [[maybe_unused]] QCoro::Task<T> dropped = std::move(task);
}

// How many bytes at the end begin a UTF-8 character that is not complete
// yet (0 when the text ends on a boundary or the bytes are invalid anyway,
// which the decoder then reports).
qsizetype incompleteTail(const QByteArray &bytes)
{
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, bytes.size()); ++back) {
        const auto byte = static_cast<unsigned char>(bytes.at(bytes.size() - back));
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for the lead
        qsizetype length = 1;
        if ((byte & 0xE0) == 0xC0)
            length = 2;
        else if ((byte & 0xF0) == 0xE0)
            length = 3;
        else if ((byte & 0xF8) == 0xF0)
            length = 4;
        return length > back ? back : 0;
    }
    return 0;
}

ResponseFormatException notUtf8()
{
    return ResponseFormatException(QStringLiteral("event stream is not valid UTF-8"));
}

} // namespace

ConfigEventStream::ConfigEventStream(std::shared_ptr<AccountService> service, HttpRequest request, QObject *parent)
    : QObject(parent)
    , m_service(std::move(service))
    , m_request(std::move(request))
{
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
    std::exception_ptr failure;
    try {
        stream.emplace(co_await service->client().open(request));
    } catch (...) {
        failure = std::current_exception();
    }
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
    // Part of the body may have come with the headers.
    QPointer<ConfigEventStream> self(this);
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
    // A character split between two reads is decoded once it is whole.
    QByteArray bytes = m_incompleteCharacter + received;
    const qsizetype tail = incompleteTail(bytes);
    m_incompleteCharacter = bytes.right(tail);
    bytes.chop(tail);
    m_decoder.resetState();
    const QString text = m_decoder.decode(bytes);
    if (m_decoder.hasError()) {
        fail(std::make_exception_ptr(notUtf8()));
        return;
    }
    consume(text);
}

void ConfigEventStream::onReplyFinished()
{
    if (m_finished || !m_stream || !m_stream->reply())
        return;
    QNetworkReply *reply = m_stream->reply();
    QPointer<ConfigEventStream> self(this);
    readAvailable();
    if (!self || m_finished)
        return;
    if (reply->error() != QNetworkReply::NoError) {
        fail(std::make_exception_ptr(HttpClientException::fromReply(*reply)));
        return;
    }
    if (!m_incompleteCharacter.isEmpty()) {
        fail(std::make_exception_ptr(notUtf8()));
        return;
    }
    // The last line may end without a line break.
    if (!m_partialLine.isEmpty()) {
        const QString last = std::exchange(m_partialLine, QString());
        handleLine(last);
        if (!self || m_finished)
            return;
    }
    finish();
}

void ConfigEventStream::consume(const QString &text)
{
    QPointer<ConfigEventStream> self(this);
    qsizetype start = 0;
    if (m_afterCarriageReturn && text.startsWith(QLatin1Char('\n')))
        start = 1;
    m_afterCarriageReturn = false;
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        const QString line = m_partialLine + text.mid(start, i - start);
        m_partialLine.clear();
        if (c == QLatin1Char('\r')) {
            if (i + 1 < text.size()) {
                if (text.at(i + 1) == QLatin1Char('\n'))
                    ++i;
            } else {
                m_afterCarriageReturn = true;
            }
        }
        start = i + 1;
        handleLine(line);
        if (!self || m_finished)
            return;
    }
    m_partialLine += text.mid(start);
}

void ConfigEventStream::handleLine(const QString &line)
{
    if (!line.startsWith(EventPrefix))
        return;
    const QString name = line.mid(EventPrefix.size()).trimmed();
    // A copy: the listener may cancel (and so clear) this stream.
    const auto onEvent = m_listener.onEvent;
    if (onEvent)
        onEvent(name);
}

void ConfigEventStream::fail(std::exception_ptr error)
{
    if (m_finished)
        return;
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
    m_finished = true;
    m_listener = {};
    release();
    if (onDone)
        onDone();
}

void ConfigEventStream::release()
{
    if (!m_stream)
        return;
    if (QNetworkReply *reply = m_stream->reply())
        disconnect(reply, nullptr, this, nullptr);
    m_stream.reset();
}
