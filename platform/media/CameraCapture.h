#pragma once
#include <QDialog>
#include <QImage>
#include <QString>

class QCamera;
class QImageCapture;
class QMediaCaptureSession;
class QMediaRecorder;
class QPushButton;

namespace platform {

// The camera in a dialog: a live picture and one button that takes a photo
// or starts and stops a recording. Made by MediaPicker.
class CameraCapture : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Photo, Video };
    // `folder`: where a recording is written (video mode).
    CameraCapture(Mode mode, const QString& folder, QWidget* parent = nullptr);
    ~CameraCapture() override;

    QImage photo() const { return m_Photo; }
    QString video() const { return m_Video; }

private:
    void shoot();

    Mode m_Mode;
    QString m_Folder;
    QMediaCaptureSession* m_Session = nullptr;
    QCamera* m_Camera = nullptr;
    QImageCapture* m_ImageCapture = nullptr;
    QMediaRecorder* m_Recorder = nullptr;
    QPushButton* m_Shoot = nullptr;
    QImage m_Photo;
    QString m_Video;
};

} // namespace platform
