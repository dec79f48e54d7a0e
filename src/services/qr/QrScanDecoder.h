// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVideoFrame>

#include <functional>
#include <memory>

template<typename T>
class QFutureWatcher;

// Reads QR codes off the interface thread, from camera frames and from still
// pictures (an image file, a pasted image, pictures of the screens).
//
// At most one camera frame is being read at any time: a frame offered while
// another is in flight is dropped, never queued, so a slow reader only
// lowers the rate at which frames are looked at. Successive frames alternate
// between the plain and the inverted picture. One still job runs at a time
// beside the frames. Results of a job still running when the decoder is
// destroyed are dropped.
class QrScanDecoder : public QObject {
    Q_OBJECT

public:
    enum class StillError {
        None,
        Unreadable, // the file is missing, not a picture, or too large
    };
    Q_ENUM(StillError)

    struct StillResult {
        StillError error = StillError::None;
        QStringList texts;
    };

    explicit QrScanDecoder(QObject *parent = nullptr);
    ~QrScanDecoder() override;

    bool frameInFlight() const;
    bool stillInFlight() const;

    // False when the frame was dropped because another one is being read.
    bool offerFrame(const QVideoFrame &frame);
    // False when another still job is running.
    bool readFile(const QString &path);
    bool readPictures(const QList<QImage> &pictures);

    // Pictures larger than this on either side are read scaled down, so that
    // a huge file cannot hold the reader for long.
    static constexpr int MaxStillSide = 4096;

signals:
    void frameRead(const QStringList &texts);
    void stillRead(QrScanDecoder::StillError error, const QStringList &texts);

private:
    bool startStill(std::function<StillResult()> job);

    std::unique_ptr<QFutureWatcher<QStringList>> m_frameWatcher;
    std::unique_ptr<QFutureWatcher<StillResult>> m_stillWatcher;
    bool m_invertNextFrame = false;
    // Set from the start of a job until its result has been handed on.
    bool m_frameBusy = false;
    bool m_stillBusy = false;
};
