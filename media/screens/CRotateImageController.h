#pragma once
#include "foundation/shell/CBaseViewController.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>

class CRemoveSuperGestureScrollView;
namespace platform {
class BarButtonItem;
class ImageView;
}

// Receives the turned picture of the rotate page.
class CRotateImageControllerDelegate {
public:
    virtual ~CRotateImageControllerDelegate() = default;
    virtual void imageRotateProcessDone(const QImage& image) {}
};

// The rotate and flip page: turns the picture by 90° steps and mirrors it.
// The bitmap is never turned: each step changes the orientation code and
// the picture is drawn by it.
class CRotateImageController : public CBaseViewController {
    Q_OBJECT
public:
    // The picture is taken as upright (code 0) unless a code is given.
    static CRotateImageController* createRotateImageController(const QImage& image,
                                                               CRotateImageControllerDelegate* andDelegate,
                                                               qint64 orientation = 0);
    explicit CRotateImageController(const QString& nibName = QStringLiteral("CRotateImageController"),
                                    QObject* parent = nullptr);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                                   double duration) override;

    // The button actions.
    void Rotate90DegreesLeft();
    void Rotate90DegreesRight();
    void VerticalFlipEffect();
    void HorizontalFlipEffect();
    // Makes and shows the picture for the current code.
    void changeAndShowImage();
    // The picture view's frame: the picture's own size when it fits, else
    // scaled to the height (whole numbers) when that fits, else to the width.
    static QRectF calcFrameWithImage(const QSizeF& image, const QSizeF& andMaxSize);
    // Confirm: the delegate gets the turned picture, then the page goes back.
    void cutDone();

    qint64 orientation = 0;
    platform::ImageView* m_ImageView() const { return m_View; }
    platform::BarButtonItem* m_OperationButtonItem() const { return m_Confirm; }
    QImage m_EditBeginImage() const { return m_Turned; }
    CRemoveSuperGestureScrollView* m_MenuBarView() const { return m_MenuBar; }
    // The bitmap as it came, which every step draws by the code.
    QImage bitmap() const { return m_Bitmap; }

private:
    void layoutButtons();
    void layoutImageView();

    CRotateImageControllerDelegate* m_Delegate = nullptr;
    QImage m_Bitmap;
    QImage m_Turned;
    platform::ImageView* m_View = nullptr;
    platform::BarButtonItem* m_Confirm = nullptr;
    CRemoveSuperGestureScrollView* m_MenuBar = nullptr;
};
