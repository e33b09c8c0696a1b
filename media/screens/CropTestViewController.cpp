/*
 * Lets the user cut a picture at a chosen ratio and gives the result to a delegate. The row of
 * buttons is built once at load, while the cropper is made by layout, since it needs the free area
 * above the row. Confirming passes the cut picture on and leaves; leaving with a changed crop
 * first asks whether to keep it. Both the typed ratio and that question are answered in
 * alertAction(), and a flag tells them apart. The crop recorded when the cropper is made decides
 * what counts as changed.
 */
#include "media/screens/CropTestViewController.h"

#include "appearance/CCreateButton.h"
#include "appearance/CRemoveSuperGestureScrollView.h"
#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CNotify.h"
#include "media/screens/BJImageCropper.h"
#include "media/engine/CImageCropGeometry.h"
#include "media/screens/CImageEditBar.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/LayerShadow.h"
#include "platform/widgets/ScrollIndicators.h"

#include <QLineEdit>

#include <utility>

namespace {
// Spans the last button with the same margin as the first: 550 + 60 + 10 = 620.
constexpr int kCropRowWidth = 620;
}

CropTestViewController::CropTestViewController(const QImage& image, CropTestViewControllerDelegate* delegate)
    : CBaseViewController(CFunction::changeNibName(QStringLiteral("CropTestViewController"))), m_Image(image),
      m_Delegate(delegate)
{
}

CropTestViewController* CropTestViewController::createCropTestViewController(const QImage& image,
                                                                            CropTestViewControllerDelegate* andDelegate)
{
    return new CropTestViewController(image, andDelegate);
}

QList<CropTestViewController::RatioButton> CropTestViewController::ratioButtons()
{
    const QRect screen = CGlobals::getGlobals()->getScreenFrame();
    // A 1080 by 1920 screen gives 0.5625; a height of zero falls back to a square.
    const double screenRatio = screen.height() > 0 ? double(screen.width()) / screen.height() : 1.0;
    // Order matters: the first entry is the cropper's starting ratio, and a button's position is
    // the index given to chooseRatio(). Rows that name no width take the default of 60.
    return {
        {QString::asprintf("%.0f:%.0f", double(screen.width()), double(screen.height())), screenRatio, 10, 110},
        {QStringLiteral("1:1"), 1, 130},
        {QStringLiteral("16:9"), 16.0 / 9, 200},
        {QStringLiteral("2:3"), 2.0 / 3, 270},
        {QStringLiteral("3:2"), 1.5, 340},
        {QStringLiteral("3:4"), 0.75, 410},
        {QStringLiteral("4:3"), 4.0 / 3, 480},
        {QStringLiteral("?:?"), 0, 550},
    };
}

void CropTestViewController::loadView()
{
    CBaseViewController::loadView();
    m_Menu = CImageEditBar::createRow(new CRemoveSuperGestureScrollView, m_ContentViewForAllInterface());
    m_Menu->setObjectName(QStringLiteral("m_MenuBarView"));
    // A row wider than the page says so at the side where it goes on.
    platform::showScrollEdgeHints(m_Menu, CSkinManager::getSkinManager()->specialBackColor2(),
                                  CSkinManager::getSkinManager()->clickTextColor());
    const QList<RatioButton> buttons = ratioButtons();
    for (int i = 0; i < buttons.size(); ++i) {
        platform::Button* b = CCreateButton::createOneMenuButton(
            QRect(buttons[i].x, 4, buttons[i].width, 44), buttons[i].title, [this, i] { chooseRatio(i); },
            CImageEditBar::rowStrip(m_Menu));
        m_RatioViews << b;
    }
}

void CropTestViewController::viewDidAppear(bool animated)
{
    CBaseViewController::viewDidAppear(animated);
    // Flashed on appearing rather than at load, when the page is not yet on view.
    platform::flashScrollIndicators(m_Menu);
}

void CropTestViewController::viewDidLoad()
{
    CBaseViewController::viewDidLoad();
    m_Confirm = CImageEditBar::setUpBar(this, [this] { cutDone(); });
}

void CropTestViewController::viewWillLayoutSubviews()
{
    CBaseViewController::viewWillLayoutSubviews();
    QWidget* content = m_ContentViewForAllInterface();
    const int rowH = CImageEditBar::rowHeight();
    // The row sits along the bottom edge; placeCropper() takes the same height off its area, so
    // the two must agree.
    CImageEditBar::layoutRow(m_Menu, content->height() - rowH, rowH, kCropRowWidth);
    placeCropper();
}

void CropTestViewController::placeCropper()
{
    QWidget* content = m_ContentViewForAllInterface();
    const QSize area(content->width(), content->height() - CImageEditBar::rowHeight());
    // Layout may run many times. An unchanged area keeps the present cropper, and with it the crop
    // the user has set.
    if (area.width() <= 0 || area.height() <= 0 || (m_Cropper && area == m_CropperArea))
        return;
    // Made on the first layout and again when the free area changes (a
    // turn of the device): the rectangle starts over at the screen's ratio.
    delete m_Cropper;
    // Remembered so that the next layout pass can tell whether the area really changed.
    m_CropperArea = area;
    m_Cropper = new BJImageCropper(m_Image, QSizeF(area), content);
    m_Cropper->setObjectName(QStringLiteral("imageCropper"));
    m_Cropper->move((area.width() - m_Cropper->width()) / 2, (area.height() - m_Cropper->height()) / 2);
    // Put beneath its siblings so that it cannot cover the row of buttons.
    m_Cropper->lower();
    m_Cropper->show();
    platform::LayerShadow::attach(m_Cropper, Qt::black, 0.8, 3, QPointF(1, 1));
    m_Cropper->setWidthHeightRate(ratioButtons().first().ratio);
    // Taken after the starting ratio is applied; taken earlier, that adjustment itself would count
    // as a change by the user.
    m_StartCrop = m_Cropper->crop();
}

void CropTestViewController::chooseRatio(int index)
{
    const QList<RatioButton> buttons = ratioButtons();
    if (index < 0 || index >= buttons.size() || !m_Cropper)
        return;
    // A ratio of 0 marks the typed entry, which goes on to the prompt below instead.
    if (buttons[index].ratio > 0) {
        m_Cropper->setWidthHeightRate(buttons[index].ratio);
        return;
    }
    platform::AlertController* alert = CNotify::notifyWithSureOrCancelWithTextForNum(QStringLiteral("(0.01~100)"), this);
    // The hint only suggests a keyboard; the text is still checked by customRatio() when the
    // answer arrives.
    if (alert && !alert->textFields().isEmpty())
        alert->textFields().first()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

void CropTestViewController::alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex)
{
    // Reading the flag also clears it, so the next alert is taken as a ratio prompt unless
    // gotoBack() asks again.
    if (std::exchange(m_AskingToKeep, false)) {
        // Button 0 keeps the crop as confirming does, button 1 leaves without it, and any other
        // answer stays on the page with the crop untouched.
        if (clickedButtonAtIndex == 0) {
            cutDone();
        } else if (clickedButtonAtIndex == 1) {
            m_Handed = true;
            CBaseViewController::gotoBack();
        }
        return;
    }
    if (clickedButtonAtIndex != 0 || !alert || alert->textFields().isEmpty() || !m_Cropper)
        return;
    // Text that yields no ratio leaves the crop as it is.
    if (const std::optional<double> ratio = CImageCropGeometry::customRatio(alert->textFields().first()->text()))
        m_Cropper->setWidthHeightRate(*ratio);
}

void CropTestViewController::cutDone()
{
    // Must be set before gotoBack() below, which would otherwise ask about the crop just handed
    // over.
    m_Handed = true;
    if (m_Delegate && m_Cropper)
        m_Delegate->imageCutProcessDone(m_Cropper->getCroppedImage());
    gotoBack();
}

bool CropTestViewController::hasUnsavedCrop() const
{
    // False before the first layout too, as there is no cropper yet. A ratio button that alters
    // the rectangle counts as a change, just as dragging does.
    return !m_Handed && m_Cropper && m_Cropper->crop() != m_StartCrop;
}

void CropTestViewController::gotoBack()
{
    // No question is put when the page is already being removed; it goes straight on to the base
    // class.
    if (hasUnsavedCrop() && !isBeingRemoved()) {
        // Set before the alert is shown, so that its answer is not mistaken for a typed ratio.
        m_AskingToKeep = true;
        CNotify::notifyWithSaveDontSaveOrCancel(
            CLanguageManager::getGlobalValueByKey(QStringLiteral("isKeepPictureEdit")), this);
        return;
    }
    CBaseViewController::gotoBack();
}
