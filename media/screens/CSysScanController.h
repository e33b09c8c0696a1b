#pragma once
#include "foundation/shell/CBaseViewController.h"

#include <QPointer>
#include <QRect>

class CScanSweepLine;
class CSysScanControllerDelegate;
namespace platform {
class Button;
class Label;
class ImageView;
}

// The code scanner: the camera's picture inside a square with a sweeping
// line, and buttons to read a QR code from a photo, cancel, and switch the
// torch. Without a camera it opens photo-only (no picture, no line). The
// decoded text goes to the delegate, which closes the scanner.
class CSysScanController : public CBaseViewController {
    Q_OBJECT
public:
    static CSysScanController* createSysScanController(CSysScanControllerDelegate* delegate);
    explicit CSysScanController(QObject* parent = nullptr);
    ~CSysScanController() override;

    CSysScanControllerDelegate* delegate() const { return m_Delegate; }
    void setDelegate(CSysScanControllerDelegate* delegate) { m_Delegate = delegate; }
    // Whether the screen reads the live camera (else only photos).
    bool isLive() const { return m_Live; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewWillDisappear(bool animated) override;
    void gotoBackDoSomething() override;

    // A camera frame: its code's text goes to the delegate, the camera
    // stops first; a frame without a code changes nothing.
    void handleFrame(const QImage& frame);
    // Reads a QR code from a photo the user picks; "noResult" when none.
    void toSelectPhoto();
    // Reads a QR code from a picture file; false (and "noResult") when none.
    bool scanPhotoFile(const QString& fullPath);
    void changeLight();
    void cancel();

    void moveLine();
    void stopMoveLine();
    bool isMovingLine() const;

    QRect backImageRect() const { return m_BackImageRect; }
    platform::ImageView* backImageView() const { return m_BackImageView; }
    platform::ImageView* preview() const { return m_Preview; }
    platform::Button* cancelButton() const { return m_CancelButton; }
    platform::Button* photoButton() const { return m_PhotoButton; }
    platform::Button* lightButton() const { return m_LightButton; }

    // The square's outline with its corner marks, `side` points wide.
    static QImage generalBackImage(int side);

private:
    void changeInterfaceFrame();
    void setupCamera();
    void stopCamera();
    void report(const QString& text);
    void setLightIcon();

    CSysScanControllerDelegate* m_Delegate = nullptr;
    bool m_Live = false;
    bool m_CameraStarted = false;
    bool m_CameraRunning = false;
    QRect m_BackImageRect;
    platform::ImageView* m_BackImageView = nullptr;
    platform::ImageView* m_Preview = nullptr;
    platform::Label* m_PhotoOnlyNote = nullptr;
    QPointer<CScanSweepLine> m_Line;
    platform::Button* m_CancelButton = nullptr;
    platform::Button* m_PhotoButton = nullptr;
    platform::Button* m_LightButton = nullptr;
};
