/*
 * Feeds camera frames to a handler and switches the torch, over one set of camera, capture session
 * and video sink for the whole process. start() ties the sink to the handler and stop() cuts that
 * tie. As the instances share the set, a start() on one takes the frames away from another.
 */
#include "platform/media/QtCodeCamera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace platform {

namespace {

// The default camera, made on first use and kept while the process lives,
// so that the torch keeps its state between pages.
struct CodeCameraParts {
    QCamera* camera = nullptr;
    QMediaCaptureSession* session = nullptr;
    QVideoSink* sink = nullptr;
};

CodeCameraParts& codeCameraParts()
{
    static CodeCameraParts parts;
    // Tested at each call, so a camera plugged in after a first call that found none is still
    // picked up.
    if (!parts.camera && !QMediaDevices::videoInputs().isEmpty()) {
        parts.camera = new QCamera(QMediaDevices::defaultVideoInput());
        parts.session = new QMediaCaptureSession;
        parts.sink = new QVideoSink;
        parts.session->setCamera(parts.camera);
        parts.session->setVideoSink(parts.sink);
    }
    return parts;
}

} // namespace

bool QtCodeCamera::hasCamera()
{
    return !QMediaDevices::videoInputs().isEmpty();
}

bool QtCodeCamera::hasTorch()
{
    // The parts stay once made, so the current device list is asked first, in case the camera has
    // been unplugged.
    if (!hasCamera())
        return false;
    CodeCameraParts& parts = codeCameraParts();
    return parts.camera && parts.camera->isTorchModeSupported(QCamera::TorchOn);
}

bool QtCodeCamera::isTorchOn()
{
    return hasTorch() && codeCameraParts().camera->torchMode() == QCamera::TorchOn;
}

bool QtCodeCamera::setTorch(bool on)
{
    if (!hasTorch())
        return false;
    QCamera* camera = codeCameraParts().camera;
    // The torch lights only while the camera runs.
    if (on && !camera->isActive())
        camera->start();
    camera->setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
    // Reading the mode back tells whether the camera took it.
    return camera->torchMode() == (on ? QCamera::TorchOn : QCamera::TorchOff);
}

bool QtCodeCamera::start(const FrameHandler& handler)
{
    CodeCameraParts& parts = codeCameraParts();
    if (!parts.camera)
        return false;
    m_Handler = handler;
    // Null receiver and slot drop every connection of this signal, so a repeated start() does not
    // deliver each frame twice.
    QObject::disconnect(parts.sink, &QVideoSink::videoFrameChanged, nullptr, nullptr);
    QObject::connect(parts.sink, &QVideoSink::videoFrameChanged, parts.sink, [this](const QVideoFrame& frame) {
        if (m_Handler)
            m_Handler(frame.toImage());
    });
    parts.camera->start();
    return true;
}

void QtCodeCamera::stop()
{
    CodeCameraParts& parts = codeCameraParts();
    m_Handler = nullptr;
    if (!parts.camera)
        return;
    QObject::disconnect(parts.sink, &QVideoSink::videoFrameChanged, nullptr, nullptr);
    // A lit torch needs the running camera, so then only the frames stop.
    if (parts.camera->torchMode() != QCamera::TorchOn)
        parts.camera->stop();
}

} // namespace platform
