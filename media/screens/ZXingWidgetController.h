#pragma once
#include "foundation/shell/CBaseViewController.h"
#include "media/screens/OverlayView.h"

#include <QPointer>
#include <QUrl>

class ZXingWidgetController;
namespace platform {
class ImageView;
}

// What the scanner widget screen tells its owner.
class ZXingDelegate {
public:
    virtual ~ZXingDelegate() = default;
    virtual void zxingController(ZXingWidgetController* controller, const QString& didScanResult) = 0;
    virtual void zxingControllerDidCancel(ZXingWidgetController* controller) = 0;
};

// The scanner widget screen: the camera's picture under an overlay that
// marks the scan rectangle; frames are read inside the rectangle (in 1-D
// mode a thin strip across its middle, turned upright). Portrait only.
class ZXingWidgetController : public CBaseViewController, public CancelDelegate {
    Q_OBJECT
public:
    ZXingWidgetController(ZXingDelegate* delegate, bool showCancel, bool oneDMode, QObject* parent = nullptr);
    ~ZXingWidgetController() override;

    ZXingDelegate* delegate() const { return m_Delegate; }
    OverlayView* overlayView() const { return m_Overlay; }
    QWidget* waitView() const { return m_WaitView; }
    bool isDecoding() const { return m_Decoding; }
    bool isLightOn() const { return m_IsLightOn; }
    bool wasCancelled() const { return m_WasCancelled; }
    QString result() const { return m_Result; }
    // A beep played on each result (a local file; none by default).
    QUrl soundToPlay;
    bool isSoundLoaded() const { return m_SoundLoaded; }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    void initCapture();
    void stopCapture();
    // A camera frame: the part under the scan rectangle is read.
    void captureFrame(const QImage& frame);
    // The part of a frame under the scan rectangle, centred in the frame
    // (in 1-D mode the strip, turned upright).
    QImage cropFrame(const QImage& frame) const;
    // Reads a QR code from a picture file; false (and "noResult") when none.
    bool scanPhotoFile(const QString& fullPath);

    void cancelled() override;
    void changeLightState() override;
    void scanImageOpen() override;

private:
    void deliver(const QString& text, const QList<QPointF>& points);

    ZXingDelegate* m_Delegate = nullptr;
    bool m_SoundLoaded = false;
    bool m_ShowCancel = true;
    bool m_OneDMode = false;
    bool m_Decoding = false;
    bool m_IsLightOn = false;
    bool m_WasCancelled = false;
    bool m_Capturing = false;
    QString m_Result;
    platform::ImageView* m_PhotoView = nullptr;
    QWidget* m_WaitView = nullptr;
    QPointer<OverlayView> m_Overlay;
};
