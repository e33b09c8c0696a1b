#pragma once
#include "foundation/shell/CBaseViewController.h"
#include "foundation/ui/CNotifyDelegate.h"
#include "media/screens/BJImageCropper.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QSize>

class QScrollArea;
namespace platform {
class BarButtonItem;
class Button;
}

// Receives the cut picture of the crop page.
class CropTestViewControllerDelegate {
public:
    virtual ~CropTestViewControllerDelegate() = default;
    virtual void imageCutProcessDone(const QImage& image) {}
};

// The crop page: the picture in the cropper, a row of width-to-height ratios
// (the screen's, fixed ones and a typed one) and a confirm item that hands
// the cut picture to the delegate.
class CropTestViewController : public CBaseViewController, public CNotifyDelegate {
    Q_OBJECT
public:
    static CropTestViewController* createCropTestViewController(const QImage& image,
                                                               CropTestViewControllerDelegate* andDelegate);
    CropTestViewController(const QImage& image, CropTestViewControllerDelegate* delegate);

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    // The ratio buttons: their titles and ratios, in row order; the last
    // ("?:?") asks for a number.
    struct RatioButton {
        QString title;
        double ratio = 0; // 0: typed
        int x = 0;
        int width = 60;
    };
    static QList<RatioButton> ratioButtons();
    void chooseRatio(int index);
    void alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex) override;
    // The confirm action.
    void cutDone();
    // Leaving with a moved crop not handed over asks once whether to keep it.
    void gotoBack() override;
    // Whether the crop was changed since the page (or its cropper) began and
    // not handed over.
    bool hasUnsavedCrop() const;

    BJImageCropper* imageCropper() const { return m_Cropper; }
    QScrollArea* m_MenuBarView() const { return m_Menu; }
    platform::BarButtonItem* m_OperationButtonItem() const { return m_Confirm; }
    QList<platform::Button*> ratioButtonViews() const { return m_RatioViews; }
    QImage m_EditBeginImage() const { return m_Image; }

private:
    void placeCropper();

    QImage m_Image;
    CropTestViewControllerDelegate* m_Delegate = nullptr;
    QPointer<BJImageCropper> m_Cropper;
    QScrollArea* m_Menu = nullptr;
    platform::BarButtonItem* m_Confirm = nullptr;
    QList<platform::Button*> m_RatioViews;
    QSize m_CropperArea;
    QRectF m_StartCrop;
    bool m_Handed = false;
    bool m_AskingToKeep = false;
};
