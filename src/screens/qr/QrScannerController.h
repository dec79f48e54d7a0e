// SPDX-License-Identifier: MIT
#pragma once

#include "services/qr/QrScanAcceptance.h"
#include "services/qr/QrScanDecoder.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVideoSink>
#include <QtQml/qqmlregistration.h>

#include <memory>

// The QR scanner's logic: the camera and its frames, the desktop's other
// sources (an image file, the clipboard, the screens), and the rule that the
// first acceptable code wins. The screen draws what it says and closes on
// `scanned`.
//
// The camera starts with `startCamera()`, once the screen has handed over
// its video output's sink; destroying the controller releases it. Frames go
// to the reader one at a time (see QrScanDecoder); the still sources report
// a missing or foreign code through `notice` and leave the scanner open.
class QrScannerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(QVideoSink *videoSink READ videoSink WRITE setVideoSink NOTIFY videoSinkChanged)
    Q_PROPERTY(CameraStatus cameraStatus READ cameraStatus NOTIFY cameraChanged)
    Q_PROPERTY(bool torchAvailable READ torchAvailable NOTIFY cameraChanged)
    Q_PROPERTY(bool torchOn READ torchOn NOTIFY cameraChanged)
    Q_PROPERTY(bool canSwitchCamera READ canSwitchCamera NOTIFY cameraChanged)
    Q_PROPERTY(bool stillBusy READ stillBusy NOTIFY stillBusyChanged)
    Q_PROPERTY(bool taken READ taken NOTIFY takenChanged)
    // "*.png *.jpg …": the picture files this build of Qt can read.
    Q_PROPERTY(QStringList imageFilePatterns READ imageFilePatterns CONSTANT)

public:
    enum class Mode { LoginNonce, Either };
    Q_ENUM(Mode)
    enum class CameraStatus {
        Off,         // not started
        Starting,    // started, no frame shown yet
        Active,      // frames are arriving
        NoCamera,    // the system lists no camera
        Unavailable, // busy, refused or failed
    };
    Q_ENUM(CameraStatus)

    explicit QrScannerController(QObject *parent = nullptr);
    ~QrScannerController() override;

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    QVideoSink *videoSink() const { return m_sink; }
    void setVideoSink(QVideoSink *sink);
    CameraStatus cameraStatus() const { return m_cameraStatus; }
    bool torchAvailable() const;
    bool torchOn() const;
    bool canSwitchCamera() const;
    bool stillBusy() const { return m_decoder.stillInFlight(); }
    bool taken() const { return m_taken; }
    static QStringList imageFilePatterns();

    // Opens the system's default camera, or reports that there is none.
    Q_INVOKABLE void startCamera();
    Q_INVOKABLE void toggleTorch();
    // Moves to the next camera the system lists.
    Q_INVOKABLE void switchCamera();
    // Whether the picture file chooser can open; says why through `notice`
    // when it cannot. Without a chooser of the desktop's, Qt draws its own,
    // which needs the Qt.labs.folderlistmodel module: opening it without
    // that module crashes inside Qt.
    Q_INVOKABLE bool offerFileChooser();
    // Reads a picture file chosen by the user.
    Q_INVOKABLE void chooseImage(const QUrl &file);
    // Reads the image on the clipboard, or the picture file copied there.
    Q_INVOKABLE void pasteImage();
    // Reads the current picture of every screen.
    Q_INVOKABLE void scanScreen();

signals:
    void modeChanged();
    void videoSinkChanged();
    void cameraChanged();
    void stillBusyChanged();
    // The first acceptable code: the screen closes with it.
    void scanned(const QString &text);
    void takenChanged();
    // A still source found nothing to take: the string table key of the
    // message to show (scanQrNoCode, scanQrForeignCode, …).
    void notice(const QString &textKey);

private:
    // Decoded texts from any source, as the reader gives them; true when
    // one was taken.
    bool offerTexts(const QStringList &texts);
    void onFrame(const QVideoFrame &frame);
    void onStillRead(QrScanDecoder::StillError error, const QStringList &texts);
    void setCameraStatus(CameraStatus status);
    void openCamera(const QCameraDevice &device);
    void releaseCamera();
    void readStill(bool started);

    Mode m_mode = Mode::Either;
    CameraStatus m_cameraStatus = CameraStatus::Off;
    QPointer<QVideoSink> m_sink;
    // Made with the first camera: a machine without one never starts the
    // media pipeline.
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QMediaDevices> m_devices;
    std::unique_ptr<QCamera> m_camera;
    // A child, so tools and tests can find it; destroyed as a member.
    QrScanDecoder m_decoder{this};
    // Which source the still under way came from, for its message.
    QString m_stillSource;
    bool m_taken = false;
};
