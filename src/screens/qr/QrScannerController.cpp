// SPDX-License-Identifier: MIT
#include "QrScannerController.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QPixmap>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScreen>

namespace {

// Looks for an acceptable QR code in camera frames, picture files, the clipboard and screenshots.
// All sources go through one decoder, whose texts meet in offerTexts(); the first accepted text
// sets m_taken, releases the camera and is emitted. From then on that flag turns away further
// frames, pictures and camera starts. A frame without a usable code is passed over silently, while
// a still picture gets a notice saying why it failed.
QrScanMode scanMode(QrScannerController::Mode mode)
{
    return mode == QrScannerController::Mode::LoginNonce ? QrScanMode::LoginNonce : QrScanMode::Either;
}

// A picture file named by the clipboard: a copied file, or its path or
// file URL copied as text.
QString clipboardPictureFile(const QMimeData &data)
{
    // The first local file wins; web addresses in the list are passed over.
    for (const QUrl &url : data.urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    const QString text = data.text().trimmed();
    if (text.isEmpty() || text.contains(u'\n'))
        return {};
    const QUrl url(text);
    const QString path = url.isLocalFile() ? url.toLocalFile() : text;
    // Relative paths are refused, as their meaning would depend on the working directory.
    return QFileInfo(path).isAbsolute() && QFileInfo(path).isFile() ? path : QString();
}

// The modules Qt's own file dialog is drawn with. Importing them is asked
// of the engine that would draw the dialog: a module found elsewhere does
// not count.
bool fileDialogModulesImportable(QQmlEngine &engine)
{
    // A qrc: address keeps the compile synchronous: from an address that
    // is not local, the engine loads the folder's imports over the network,
    // and the component would be gone when they arrive.
    QQmlComponent probe(&engine);
    probe.setData("import QtQml\nimport QtQuick.Dialogs.quickimpl\nimport Qt.labs.folderlistmodel\nQtObject {}\n",
                  QUrl(QStringLiteral("qrc:/Halvex/screens/qr/FileDialogProbe.qml")));
    Q_ASSERT(!probe.isLoading());
    // Ready only when every import in the probe was resolved; one missing module is enough to fail
    // it.
    return probe.isReady();
}

} // namespace

QrScannerController::QrScannerController(QObject *parent) : QObject(parent)
{
    connect(&m_decoder, &QrScanDecoder::frameRead, this, [this](const QStringList &texts) { offerTexts(texts); });
    connect(&m_decoder, &QrScanDecoder::stillRead, this, &QrScannerController::onStillRead);
}

QrScannerController::~QrScannerController()
{
    releaseCamera();
}

void QrScannerController::setMode(Mode mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    emit modeChanged();
}

void QrScannerController::setVideoSink(QVideoSink *sink)
{
    if (m_sink == sink)
        return;
    // Without this, frames of the former sink would still reach onFrame().
    if (m_sink)
        m_sink->disconnect(this);
    m_sink = sink;
    // Before the first camera opens there is no session; openCamera() then attaches the stored
    // sink.
    if (m_session)
        m_session->setVideoOutput(sink);
    if (sink)
        connect(sink, &QVideoSink::videoFrameChanged, this, &QrScannerController::onFrame);
    emit videoSinkChanged();
}

bool QrScannerController::torchAvailable() const
{
    // Active is normally reached with the first valid frame, so the torch is not offered while the
    // camera is starting.
    return m_camera && m_cameraStatus == CameraStatus::Active && m_camera->isTorchModeSupported(QCamera::TorchOn);
}

bool QrScannerController::torchOn() const
{
    return m_camera && m_camera->torchMode() == QCamera::TorchOn;
}

bool QrScannerController::canSwitchCamera() const
{
    return m_devices && m_camera && m_devices->videoInputs().size() > 1;
}

QStringList QrScannerController::imageFilePatterns()
{
    static const QList<QByteArray> wanted = {"png", "jpg", "jpeg", "webp", "bmp", "gif", "svg"};
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    QStringList patterns;
    for (const QByteArray &format : wanted) {
        // Offers only formats that have an installed reader: without a WebP plugin, "*.webp" is
        // left out.
        if (readable.contains(format))
            patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    }
    return patterns;
}

void QrScannerController::startCamera()
{
    // Does nothing while a camera is open, so repeated calls do not restart it.
    if (m_camera || m_taken)
        return;
    if (!m_devices) {
        m_devices = std::make_unique<QMediaDevices>();
        // A camera plugged in while the scanner is open is taken up.
        connect(m_devices.get(), &QMediaDevices::videoInputsChanged, this, [this] {
            // Only a missing camera is retried here; one that failed stays Unavailable when
            // devices change.
            if (!m_camera && m_cameraStatus == CameraStatus::NoCamera)
                startCamera();
            // Sent for every change in the device list, because canSwitchCamera() depends on its
            // length.
            emit cameraChanged();
        });
    }
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) {
        setCameraStatus(CameraStatus::NoCamera);
        return;
    }
    openCamera(device);
}

void QrScannerController::openCamera(const QCameraDevice &device)
{
    releaseCamera();
    m_camera = std::make_unique<QCamera>(device);
    connect(m_camera.get(), &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString &) {
        if (error != QCamera::NoError)
            setCameraStatus(CameraStatus::Unavailable);
    });
    connect(m_camera.get(), &QCamera::activeChanged, this, [this](bool active) {
        // Catches a camera that stops by itself. A deliberate stop does not get here, as
        // releaseCamera() disconnects first.
        if (!active && m_cameraStatus == CameraStatus::Active)
            setCameraStatus(CameraStatus::Unavailable);
        emit cameraChanged();
    });
    connect(m_camera.get(), &QCamera::supportedFeaturesChanged, this, &QrScannerController::cameraChanged);
    connect(m_camera.get(), &QCamera::torchModeChanged, this, &QrScannerController::cameraChanged);
    if (!m_session) {
        m_session = std::make_unique<QMediaCaptureSession>();
        m_session->setVideoOutput(m_sink.data());
    }
    m_session->setCamera(m_camera.get());
    // Set before start(), so an error reported during the start is not overwritten by Starting.
    setCameraStatus(CameraStatus::Starting);
    m_camera->start();
}

void QrScannerController::releaseCamera()
{
    if (!m_camera)
        return;
    // Must precede stop(), whose activeChanged would otherwise mark the camera Unavailable.
    m_camera->disconnect(this);
    m_camera->stop();
    // The session outlives its cameras and is reused, so it has to let go of this one before it is
    // destroyed.
    m_session->setCamera(nullptr);
    m_camera.reset();
}

void QrScannerController::toggleTorch()
{
    if (!torchAvailable())
        return;
    m_camera->setTorchMode(torchOn() ? QCamera::TorchOff : QCamera::TorchOn);
}

void QrScannerController::switchCamera()
{
    if (!canSwitchCamera())
        return;
    const QList<QCameraDevice> inputs = m_devices->videoInputs();
    const qsizetype current = inputs.indexOf(m_camera->cameraDevice());
    // Wraps around: with three inputs, index 2 leads to (2 + 1) % 3 = 0. A camera no longer listed
    // has index -1 and also leads to 0.
    openCamera(inputs.at((current + 1) % inputs.size()));
}

void QrScannerController::setCameraStatus(CameraStatus status)
{
    if (m_cameraStatus == status)
        return;
    m_cameraStatus = status;
    emit cameraChanged();
}

void QrScannerController::onFrame(const QVideoFrame &frame)
{
    if (m_taken || !frame.isValid())
        return;
    // The first valid frame, not the call to start(), proves that the camera works. Unavailable is
    // not lifted by a frame that arrives late.
    if (m_cameraStatus == CameraStatus::Starting || m_cameraStatus == CameraStatus::Off)
        setCameraStatus(CameraStatus::Active);
    m_decoder.offerFrame(frame);
}

bool QrScannerController::offerTexts(const QStringList &texts)
{
    if (m_taken)
        return false;
    const std::optional<QString> accepted = firstAcceptableScan(texts, scanMode(m_mode));
    if (!accepted)
        return false;
    // Set before the release and the signals, so a handler that calls back in already finds the
    // scan finished.
    m_taken = true;
    releaseCamera();
    emit takenChanged();
    emit scanned(*accepted);
    return true;
}

void QrScannerController::chooseImage(const QUrl &file)
{
    if (m_taken || !file.isLocalFile())
        return;
    // Remembered because onStillRead() gets only the decoder's result and picks its notice by the
    // source.
    m_stillSource = QStringLiteral("file");
    readStill(m_decoder.readFile(file.toLocalFile()));
}

void QrScannerController::pasteImage()
{
    if (m_taken)
        return;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    m_stillSource = QStringLiteral("clipboard");
    if (data && data->hasImage()) {
        const QImage picture = qvariant_cast<QImage>(data->imageData());
        // The clipboard can claim an image that does not convert; the code then goes on to look
        // for a file path.
        if (!picture.isNull()) {
            readStill(m_decoder.readPictures({picture}));
            return;
        }
    }
    const QString path = data ? clipboardPictureFile(*data) : QString();
    if (path.isEmpty()) {
        emit notice(QStringLiteral("scanQrClipboardEmpty"));
        return;
    }
    readStill(m_decoder.readFile(path));
}

bool QrScannerController::offerFileChooser()
{
    QQmlEngine *engine = qmlEngine(this);
    if (engine && fileDialogModulesImportable(*engine))
        return true;
    emit notice(QStringLiteral("scanQrNoFileChooser"));
    return false;
}

void QrScannerController::scanScreen()
{
    if (m_taken)
        return;
    QList<QImage> pictures;
    for (QScreen *screen : QGuiApplication::screens()) {
        // Window 0 stands for the whole screen. A platform that forbids grabbing gives a null
        // picture, and the notice appears only if no screen gave one.
        const QImage picture = screen->grabWindow(0).toImage();
        if (!picture.isNull())
            pictures.append(picture);
    }
    if (pictures.isEmpty()) {
        emit notice(QStringLiteral("scanQrScreenRefused"));
        return;
    }
    m_stillSource = QStringLiteral("screen");
    readStill(m_decoder.readPictures(pictures));
}

void QrScannerController::readStill(bool started)
{
    // A read that did not start changes nothing, so it sends no signal; onStillRead() sends the
    // matching one at the end.
    if (started)
        emit stillBusyChanged();
}

void QrScannerController::onStillRead(QrScanDecoder::StillError error, const QStringList &texts)
{
    // Comes before the m_taken test, so the busy display ends even if the camera found a code
    // meanwhile.
    emit stillBusyChanged();
    if (m_taken)
        return;
    if (error == QrScanDecoder::StillError::Unreadable) {
        emit notice(QStringLiteral("scanQrImageUnreadable"));
        return;
    }
    if (offerTexts(texts))
        return;
    // Codes were read, but none suits the current mode; the cases below mean no code was found at
    // all.
    if (!texts.isEmpty())
        emit notice(QStringLiteral("scanQrForeignCode"));
    else if (m_stillSource == QLatin1String("screen"))
        emit notice(QStringLiteral("scanQrNoCodeOnScreen"));
    else
        emit notice(QStringLiteral("scanQrNoCode"));
}
