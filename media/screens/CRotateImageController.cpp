/*
 * Shows a picture with four buttons that turn or mirror it, and hands the result to a delegate. A
 * button changes only the orientation value; changeAndShowImage() then draws the untouched
 * m_Bitmap anew in that orientation into m_Turned, the picture shown and finally delivered. The
 * layout keeps the button row at the bottom and fits the picture into the space above it.
 */
#include "media/screens/CRotateImageController.h"

#include "appearance/CCreateButton.h"
#include "appearance/CImageManager.h"
#include "appearance/CReInterface.h"
#include "appearance/CRemoveSuperGestureScrollView.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "media/engine/CImageOrientation.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/NavigationBar.h"

#include <cmath>

namespace {

// The height of the button row below the picture.
constexpr int kRotateRowHeight = 52;

} // namespace

CRotateImageController::CRotateImageController(const QString& nibName, QObject* parent)
    : CBaseViewController(nibName, parent)
{
}

// The picture and its starting orientation are only stored; viewDidLoad() draws them together. The
// delegate may be null, as cutDone() tests for it.
CRotateImageController* CRotateImageController::createRotateImageController(
    const QImage& image, CRotateImageControllerDelegate* andDelegate, qint64 orientation)
{
    auto* page = new CRotateImageController(CFunction::changeNibName(QStringLiteral("CRotateImageController")));
    page->m_Bitmap = image;
    page->m_Delegate = andDelegate;
    page->orientation = orientation;
    return page;
}

void CRotateImageController::loadView()
{
    CBaseViewController::loadView();
    QWidget* content = m_ContentViewForAllInterface();
    m_View = new platform::ImageView(content);
    m_View->setObjectName(QStringLiteral("m_ImageView"));
    m_View->setContentMode(platform::ImageView::ContentMode::ScaleAspectFit);
    m_MenuBar = new CRemoveSuperGestureScrollView(content);
    m_MenuBar->setObjectName(QStringLiteral("m_MenuBarView"));
    m_MenuBar->setFrameShape(QFrame::NoFrame);
    m_MenuBar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_MenuBar->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("rotateRow"));
    // The scroll area takes ownership of the row, which is why it was made without a parent.
    m_MenuBar->setWidget(row);
    // The order here sets the tags from 100 up, and with them the places from left to right in
    // layoutButtons().
    const struct {
        const char* image;
        void (CRotateImageController::*action)();
    } buttons[] = {
        {"ios7_s2p_nishizhen_c.png", &CRotateImageController::Rotate90DegreesLeft},
        {"ios7_s2p_shunshizhen_c.png", &CRotateImageController::Rotate90DegreesRight},
        {"ios7_s2p_shangxiafanzhuan_c.png", &CRotateImageController::VerticalFlipEffect},
        {"ios7_s2p_shuipingfanzhuan_c.png", &CRotateImageController::HorizontalFlipEffect},
    };
    int tag = 100;
    for (const auto& b : buttons) {
        // Copied out because the table is local to this method, while the button's callback lives
        // on after it.
        const auto action = b.action;
        platform::Button* button = CCreateButton::createOneMenuButtonNoBorder(
            QRect(), CImageManager::getOrCreatePubImage(QLatin1String(b.image), true), [this, action] { (this->*action)(); },
            row);
        button->setObjectName(QStringLiteral("rotateButton%1").arg(tag));
        // Raised only after the name was built, so both carry the same number: the first button is
        // "rotateButton100" with tag 100.
        button->setProperty("tag", tag++);
    }
    m_Confirm = new platform::BarButtonItem(this);
}

void CRotateImageController::viewDidLoad()
{
    CBaseViewController::viewDidLoad();
    // Has to be ready before the picture is laid out, since layoutImageView() takes the frame's
    // proportions from m_Turned.
    m_Turned = CImageOrientation::drawn(m_Bitmap, orientation);
    m_View->setImage(m_Turned);
    CReInterface::changeNavigationBarTitleNormal(CLanguageManager::getGlobalValueByKey(QStringLiteral("eidtImage")),
                                                 m_NavigationItem());
    CReInterface::changeBarBorderButtonItemWithImage(
        m_Confirm, CImageManager::getOrCreatePubImage(QStringLiteral("confirm-button.png"), true), [this] { cutDone(); });
    m_NavigationItem()->setRightBarButtonItem(m_Confirm);
}

void CRotateImageController::viewWillLayoutSubviews()
{
    CBaseViewController::viewWillLayoutSubviews();
    layoutButtons();
    layoutImageView();
}

void CRotateImageController::willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation o,
                                                                      double duration)
{
    CBaseViewController::willAnimateRotationToInterfaceOrientation(o, duration);
    // Repeats the steps of viewWillLayoutSubviews(), as both the row and the picture's frame
    // depend on the page's size.
    layoutButtons();
    layoutImageView();
}

void CRotateImageController::layoutButtons()
{
    QWidget* content = m_ContentViewForAllInterface();
    const int rowHeight = kRotateRowHeight;
    m_MenuBar->setGeometry(0, content->height() - rowHeight, content->width(), rowHeight);
    // Four equal buttons with five gaps of 10 share the width: at 410 each is 90 wide, they start
    // at 10, 110, 210 and 310, and the last ends at 400.
    const float w = (float(content->width()) - 50.0f) / 4.0f;
    const float xs[] = {10.0f, w + 20.0f, 2 * w + 30.0f, 3 * w + 40.0f};
    QWidget* row = m_MenuBar->widget();
    for (int i = 0; i < 4; ++i) {
        // Finds the buttons by the names given in loadView(), so the number range here must match
        // the tags there.
        auto* button = row->findChild<platform::Button*>(QStringLiteral("rotateButton%1").arg(100 + i));
        if (button)
            button->setGeometry(QRectF(xs[i], 2, w, 48).toRect());
    }
    row->resize(qMax(content->width(), int(std::ceil(4 * w + 50))), rowHeight);
}

// Gives the size at which a picture fits the space, placed at the origin for the caller to centre.
// A smaller picture keeps its size and is not enlarged. Otherwise full height is tried first, then
// full width: 500 by 1000 in 400 by 600 becomes 300 by 600, while 1000 by 500 would need a width
// of 1200 and so becomes 400 by 200.
QRectF CRotateImageController::calcFrameWithImage(const QSizeF& image, const QSizeF& andMaxSize)
{
    // Also keeps a zero width or height out of the divisions below.
    if (image.isEmpty())
        return QRectF(QPointF(0, 0), andMaxSize);
    if (image.width() <= andMaxSize.width() && image.height() <= andMaxSize.height())
        return QRectF(QPointF(0, 0), image);
    const qreal byHeightW = std::trunc(image.width() * andMaxSize.height() / image.height());
    if (byHeightW <= andMaxSize.width())
        return QRectF(0, 0, byHeightW, std::trunc(andMaxSize.height()));
    return QRectF(0, 0, andMaxSize.width(), image.height() * andMaxSize.width() / image.width());
}

void CRotateImageController::layoutImageView()
{
    QWidget* content = m_ContentViewForAllInterface();
    const QSizeF free(content->width(), qMax(0, content->height() - kRotateRowHeight));
    // Measured in device-independent units like the widgets, so a picture 800 pixels wide with a
    // pixel ratio of 2 counts as 400.
    QRectF frame = calcFrameWithImage(m_Turned.deviceIndependentSize(), free);
    frame.moveCenter(QPointF(free.width() / 2, (free.height() + 1) / 2));
    m_View->setGeometry(frame.toRect());
}

void CRotateImageController::changeAndShowImage()
{
    // Drawn from the original each time, not from the last result, so repeated turns do not pile
    // up losses.
    m_Turned = CImageOrientation::drawn(m_Bitmap, orientation);
    // The frame stays; the fitted drawing keeps the turned picture inside it.
    m_View->setImage(m_Turned);
}

// The four actions work alike: the new orientation is derived from the present one, so steps add
// up. It must be stored before changeAndShowImage(), which reads the member.
void CRotateImageController::Rotate90DegreesLeft()
{
    orientation = CImageOrientation::rotate90DegreesLeft(orientation);
    changeAndShowImage();
}

void CRotateImageController::Rotate90DegreesRight()
{
    orientation = CImageOrientation::rotate90DegreesRight(orientation);
    changeAndShowImage();
}

void CRotateImageController::VerticalFlipEffect()
{
    orientation = CImageOrientation::verticalFlip(orientation);
    changeAndShowImage();
}

void CRotateImageController::HorizontalFlipEffect()
{
    orientation = CImageOrientation::horizontalFlip(orientation);
    changeAndShowImage();
}

void CRotateImageController::cutDone()
{
    // The delegate gets the picture with its orientation already drawn in, and gets it before the
    // page starts to leave.
    if (m_Delegate)
        m_Delegate->imageRotateProcessDone(m_Turned);
    gotoBack();
}
