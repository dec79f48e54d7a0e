// SPDX-License-Identifier: MIT
#include "QrScanDecoder.h"

#include "QrCodeReader.h"
#include "VideoFrameLuminance.h"

#include <QFutureWatcher>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

namespace {

QrScanDecoder::StillResult readPictureFile(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The size is asked for before decoding, because a scaled size only takes effect if it is set
    // before read(). A format that cannot tell its size gives an invalid one and is read unscaled.
    const QSize size = reader.size();
    // The limit is the same for both sides, so a rotation applied by the auto transform cannot
    // break it. An 8000x6000 picture is read as 4096x3072.
    if (size.isValid() && (size.width() > QrScanDecoder::MaxStillSide || size.height() > QrScanDecoder::MaxStillSide))
        reader.setScaledSize(
            size.scaled(QrScanDecoder::MaxStillSide, QrScanDecoder::MaxStillSide, Qt::KeepAspectRatio));
    const QImage picture = reader.read();
    if (picture.isNull())
        return {QrScanDecoder::StillError::Unreadable, {}};
    return {QrScanDecoder::StillError::None, QrCodeReader::read(picture)};
}

QrScanDecoder::StillResult readPictureList(const QList<QImage> &pictures)
{
    QStringList texts;
    // Texts follow the order of the pictures and are not deduplicated: a code visible in two
    // pictures is listed twice.
    for (const QImage &picture : pictures)
        texts += QrCodeReader::read(picture);
    return {QrScanDecoder::StillError::None, texts};
}

} // namespace

QrScanDecoder::QrScanDecoder(QObject *parent)
    : QObject(parent), m_frameWatcher(std::make_unique<QFutureWatcher<QStringList>>()),
      m_stillWatcher(std::make_unique<QFutureWatcher<StillResult>>())
{
    // The flag is cleared before the signal goes out, so a slot of frameRead() can offer the next
    // frame at once.
    connect(m_frameWatcher.get(), &QFutureWatcherBase::finished, this, [this] {
        m_frameBusy = false;
        emit frameRead(m_frameWatcher->future().result());
    });
    connect(m_stillWatcher.get(), &QFutureWatcherBase::finished, this, [this] {
        m_stillBusy = false;
        // The result is taken out before emitting, since a slot may start another still job, which
        // replaces the watcher's future.
        const StillResult result = m_stillWatcher->future().result();
        emit stillRead(result.error, result.texts);
    });
}

// The watchers go first, so a job finishing now reports to nobody; the job
// itself holds only its own copies and ends on its own.
QrScanDecoder::~QrScanDecoder()
{
    m_frameWatcher->disconnect(this);
    m_stillWatcher->disconnect(this);
}

bool QrScanDecoder::frameInFlight() const
{
    return m_frameBusy;
}

bool QrScanDecoder::stillInFlight() const
{
    return m_stillBusy;
}

bool QrScanDecoder::offerFrame(const QVideoFrame &frame)
{
    if (frameInFlight() || !frame.isValid())
        return false;
    // The turn changes only for frames that are taken; a dropped frame returns earlier and does
    // not use up its plain or inverted pass.
    const QrCodeReader::Invert invert = m_invertNextFrame ? QrCodeReader::Invert::Only : QrCodeReader::Invert::Never;
    m_invertNextFrame = !m_invertNextFrame;
    m_frameBusy = true;
    // The conversion to luminance runs inside the job too, which keeps its cost off the calling
    // thread.
    m_frameWatcher->setFuture(
        QtConcurrent::run([frame, invert] { return QrCodeReader::readLuminance(videoFrameLuminance(frame), invert); }));
    return true;
}

bool QrScanDecoder::readFile(const QString &path)
{
    return startStill([path] { return readPictureFile(path); });
}

bool QrScanDecoder::readPictures(const QList<QImage> &pictures)
{
    return startStill([pictures] { return readPictureList(pictures); });
}

// Files and picture lists share this one flag, so either kind refuses the other while it runs. A
// refused job is discarded, not queued.
bool QrScanDecoder::startStill(std::function<StillResult()> job)
{
    if (stillInFlight())
        return false;
    m_stillBusy = true;
    m_stillWatcher->setFuture(QtConcurrent::run(std::move(job)));
    return true;
}
