/*
 * Shows the live camera picture in a dialog that closes with a photo or a recorded file. The
 * constructor joins one capture session to the camera, the preview and, by mode, either an image
 * capture or a recorder; shoot() then works with whichever exists. Results come later through
 * signals, whose handlers store the photo or path and accept the dialog, while errors and Cancel
 * reject it.
 */
#include "platform/media/CameraCapture.h"

#include "platform/core/PartialFile.h"

#include <QCamera>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace platform {

CameraCapture::CameraCapture(Mode mode, const QString& folder, QWidget* parent)
    : QDialog(parent), m_Mode(mode), m_Folder(folder)
{
    auto* preview = new QVideoWidget(this);
    preview->setMinimumSize(320, 240);
    m_Session = new QMediaCaptureSession(this);
    m_Camera = new QCamera(this);
    m_Session->setCamera(m_Camera);
    m_Session->setVideoOutput(preview);
    // Just one of m_ImageCapture and m_Recorder is made. The other stays null, and shoot() and the
    // destructor choose their path by that.
    if (mode == Mode::Photo) {
        m_ImageCapture = new QImageCapture(this);
        m_Session->setImageCapture(m_ImageCapture);
        connect(m_ImageCapture, &QImageCapture::imageCaptured, this, [this](int, const QImage& image) {
            m_Photo = image;
            accept();
        });
        connect(m_ImageCapture, &QImageCapture::errorOccurred, this, [this] { reject(); });
    } else {
        m_Recorder = new QMediaRecorder(this);
        m_Session->setRecorder(m_Recorder);
        m_Recorder->setMediaFormat(QMediaFormat(QMediaFormat::MPEG4));
        connect(m_Recorder, &QMediaRecorder::recorderStateChanged, this, [this](QMediaRecorder::RecorderState state) {
            // The signal also comes when recording begins, which must not close the dialog.
            if (state != QMediaRecorder::StoppedState)
                return;
            // The recorder may settle on another name than the one asked for, so the path is taken
            // from it.
            m_Video = m_Recorder->actualLocation().toLocalFile();
            if (QFile::exists(m_Video))
                accept();
            else
                reject();
        });
        connect(m_Recorder, &QMediaRecorder::errorOccurred, this, [this] { reject(); });
    }
    m_Shoot = new QPushButton(mode == Mode::Photo ? QStringLiteral("●") : QStringLiteral("◉"), this);
    m_Shoot->setMinimumHeight(44);
    connect(m_Shoot, &QPushButton::clicked, this, &CameraCapture::shoot);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(preview, 1);
    layout->addWidget(m_Shoot);
    layout->addWidget(buttons);
    connect(m_Camera, &QCamera::errorOccurred, this, [this] { reject(); });
    m_Camera->start();
}

CameraCapture::~CameraCapture()
{
    // The dialog can be cancelled in mid-recording, so the recorder is stopped before the camera
    // that feeds it.
    if (m_Recorder && m_Recorder->recorderState() != QMediaRecorder::StoppedState)
        m_Recorder->stop();
    m_Camera->stop();
}

void CameraCapture::shoot()
{
    if (m_ImageCapture) {
        // A second click must not ask for another photo while the first is on its way.
        m_Shoot->setEnabled(false);
        m_ImageCapture->capture();
        return;
    }
    // The second click ends the recording. The dialog stays open until the recorder reports that
    // it has stopped.
    if (m_Recorder->recorderState() == QMediaRecorder::RecordingState) {
        m_Shoot->setEnabled(false);
        m_Recorder->stop();
        return;
    }
    // A hidden partial name: a recording cut short is swept at the next start.
    const QString name = PartialFile::name(PartialFile::Kind::Camera);
    // The location has to be set before record(), which opens the file.
    m_Recorder->setOutputLocation(QUrl::fromLocalFile(QDir(m_Folder).filePath(name)));
    m_Recorder->record();
    m_Shoot->setText(QStringLiteral("■"));
}

} // namespace platform
