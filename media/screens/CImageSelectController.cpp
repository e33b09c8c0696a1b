/*
 * Shows one picture that can be dragged, zoomed, turned, edited and saved, and steps through the
 * image files of its folder. A path goes through loadPath and readOnWorker to a worker, and
 * finishDoThings shows the result unless a later read was asked for. Editing pages hand their
 * result to changeTheImage, which marks the picture as edited; stepping on, or closing a page that
 * has a path, then asks first, and alertAction goes on with the step kept in m_AlertType. m_Image
 * is the full picture for saving, while the view draws from a copy of limited size.
 */
#include "media/screens/CImageSelectController.h"

#include "appearance/CCreateButton.h"
#include "appearance/CEffectManager.h"
#include "appearance/CImageManager.h"
#include "appearance/CMBProgressHUD.h"
#include "appearance/CPopupPanelRightView.h"
#include "appearance/CReInterface.h"
#include "appearance/CRemoveSuperGestureScrollView.h"
#include "appearance/CSaveImage.h"
#include "appearance/CSkinManager.h"
#include "appearance/FPPopoverController.h"
#include "files/engine/CFileFunc.h"
#include "files/screens/COpenFile.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CNotify.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/ui/CThreadForDoThingsManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "foundation/shell/CUserOpToFlush.h"
#include "media/engine/CImageFile.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/KeepsTouches.h"
#include "platform/widgets/Label.h"
#include "platform/media/MediaPicker.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/ScrollIndicators.h"
#include "platform/widgets/SidewaysWheel.h"

#include <QBuffer>
#include <algorithm>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <QStandardPaths>
#include <QTimerEvent>
#include <QWheelEvent>

#include <cmath>
#include <utility>

namespace {

QString imagePageText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

// A picture longer than this on a side is drawn from a smaller copy.
constexpr int kImagePageShownSide = 2560;
// Points a press may move and still be a click.
constexpr qreal kImagePageClickSlop = 6;
// How long a press must stay in place before it puts the picture back to the page.
constexpr int kImagePageLongPressMs = 600;
constexpr int kImagePageRowHeight = 52;
// The tool row's content width.
constexpr int kImagePageRowWidth = 1060 + 140;

// Both sides are held to the limit with the proportions kept: 5120 by 2000 becomes 2560 by 1000. A
// smaller picture comes back as it is and is not enlarged.
QImage imagePageShownCopy(const QImage& image)
{
    if (image.width() <= kImagePageShownSide && image.height() <= kImagePageShownSide)
        return image;
    return image.scaled(kImagePageShownSide, kImagePageShownSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// What the worker hands back: the picture and its copy to draw, or why not.
struct ImagePageOpened {
    QImage image;
    QImage shown;
    CImageFile::LoadError error = CImageFile::LoadError::None;
};

} // namespace

// Lets the struct travel inside the QVariant that the worker returns and finishDoThings unpacks.
Q_DECLARE_METATYPE(ImagePageOpened)

// ---- the picture view ------------------------------------------------------------

CImageSelectPictureView::CImageSelectPictureView(QWidget* parent) : CTouchNoGesImageView(parent)
{
    platform::setKeepsTouches(this);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    grabGesture(Qt::PinchGesture);
}

void CImageSelectPictureView::setPicture(const QImage& image)
{
    // Makes the smaller copy on the calling thread. A caller that already has one, as
    // finishDoThings has from the worker, uses the other overload and saves that time.
    setPicture(image, imagePageShownCopy(image));
}

void CImageSelectPictureView::setPicture(const QImage& image, const QImage& shown)
{
    // The full picture gives the proportions for fitting and the copy gives the pixels, so the two
    // must show the same content. Without a copy the picture itself is drawn.
    m_Picture = image;
    m_Shown = shown.isNull() ? image : shown;
    update();
}

// The picture's centre is the origin. Qt applies these steps to a point from last to first: it is
// scaled, then turned, then moved to the middle of the view plus the offset. So zooming and
// turning happen about the picture's centre, and the offset stays in view points.
QTransform CImageSelectPictureView::pictureTransform() const
{
    QTransform t;
    t.translate(width() / 2.0 + m_Offset.x(), height() / 2.0 + m_Offset.y());
    t.rotate(m_Rotation);
    t.scale(m_Scale, m_Scale);
    return t;
}

void CImageSelectPictureView::moveBy(const QPointF& delta)
{
    // The offset is added outside the rotation and scale, so a drag of 10 points moves the picture
    // 10 points in that direction however it is turned or zoomed.
    m_Offset += delta;
    update();
}

void CImageSelectPictureView::zoomBy(qreal factor)
{
    // Written as a negated test so that NaN is refused along with zero and negative factors; a
    // scale that became NaN could not be multiplied back to a usable one.
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    // The scale is relative to the fitted size and stays between a twentieth and forty times it.
    m_Scale = qBound(0.05, m_Scale * factor, 40.0);
    update();
}

void CImageSelectPictureView::rotateBy(qreal degrees)
{
    // Keeps the angle within one turn: 350 plus 20 gives 10. The sign is kept, so turning left
    // from 0 gives -90.
    m_Rotation = std::fmod(m_Rotation + degrees, 360.0);
    update();
}

void CImageSelectPictureView::resetToPage()
{
    m_Offset = QPointF();
    m_Scale = 1;
    m_Rotation = 0;
    update();
}

void CImageSelectPictureView::paintEvent(QPaintEvent*)
{
    if (m_Shown.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The size comes from the full picture, not from the copy, so swapping in a smaller copy
    // changes only the sharpness. A picture of 4000 by 3000 in a view of 800 by 800 is fitted to
    // 800 by 600 and drawn from -400, -300, which centres it on the origin that pictureTransform
    // expects.
    QSizeF fitted = m_Picture.deviceIndependentSize();
    fitted.scale(QSizeF(size()), Qt::KeepAspectRatio);
    p.setTransform(pictureTransform());
    p.drawImage(QRectF(QPointF(-fitted.width() / 2, -fitted.height() / 2), fitted), m_Shown);
}

void CImageSelectPictureView::mousePressEvent(QMouseEvent* event)
{
    CTouchNoGesImageView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // A left press may still become a click, a drag or a long press. The move handler, the timer
    // in event() and the release decide which, by way of m_Pressed, m_Dragging and
    // m_LongPressTimer.
    m_Pressed = true;
    m_Dragging = false;
    m_PressAt = m_LastAt = event->position();
    // A timer left over from an earlier press would otherwise run on with its id lost.
    if (m_LongPressTimer)
        killTimer(m_LongPressTimer);
    m_LongPressTimer = startTimer(kImagePageLongPressMs);
}

void CImageSelectPictureView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_Pressed)
        return;
    const QPointF at = event->position();
    // The distance is the sum of both directions: a move of 2 and 3 makes 5 and is still a click,
    // while 4 and 2 make 6 and start a drag.
    if (!m_Dragging && (at - m_PressAt).manhattanLength() < kImagePageClickSlop)
        return;
    if (!m_Dragging) {
        // Happens once per drag: the long press is called off and the page is told that a gesture
        // began. Later moves skip this block.
        m_Dragging = true;
        if (m_LongPressTimer)
            killTimer(m_LongPressTimer);
        m_LongPressTimer = 0;
        if (onGesture)
            onGesture();
    }
    // m_LastAt is still the press position at the first step, so the picture catches up the few
    // points held back by the click limit.
    moveBy(at - m_LastAt);
    m_LastAt = at;
}

void CImageSelectPictureView::mouseReleaseEvent(QMouseEvent* event)
{
    CTouchNoGesImageView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !m_Pressed)
        return;
    // While the button is down without a drag, the timer id is zero only if the timer has fired,
    // so this tells a long press from a click. It must be read before the id is cleared below.
    const bool wasLongPress = m_Pressed && !m_LongPressTimer && !m_Dragging;
    if (m_LongPressTimer)
        killTimer(m_LongPressTimer);
    m_LongPressTimer = 0;
    m_Pressed = false;
    // A tap is reported at the first release, without waiting for a possible double click, so a
    // double click also sends one tap.
    if (!m_Dragging && !wasLongPress && onTap)
        onTap();
    m_Dragging = false;
}

void CImageSelectPictureView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click: back to the whole page.
    if (event->button() == Qt::LeftButton)
        resetToPage();
    // The release that follows then finds no press and sends no second tap.
    m_Pressed = false;
}

void CImageSelectPictureView::wheelEvent(QWheelEvent* event)
{
    // One notch of a common wheel is 120 units. Finer devices send fractions, and a purely
    // sideways turn gives 0 and is passed on.
    const qreal steps = event->angleDelta().y() / 120.0;
    if (steps == 0) {
        event->ignore();
        return;
    }
    if (onGesture)
        onGesture();
    // The power makes steps add up evenly: two notches give 1.3225, the same as one event of 240,
    // and a notch back undoes a notch forward as long as the limits of zoomBy are not reached.
    zoomBy(std::pow(1.15, steps));
    event->accept();
}

bool CImageSelectPictureView::event(QEvent* event)
{
    if (event->type() == QEvent::Timer && static_cast<QTimerEvent*>(event)->timerId() == m_LongPressTimer) {
        // A Qt timer repeats until it is killed, so this makes it fire once. The zero id stays
        // behind as the sign of a long press for mouseReleaseEvent.
        killTimer(m_LongPressTimer);
        m_LongPressTimer = 0;
        if (m_Pressed && !m_Dragging)
            resetToPage();
        return true;
    }
    if (event->type() == QEvent::NativeGesture) {
        // A trackpad's pinch and two-finger turn.
        auto* g = static_cast<QNativeGestureEvent*>(event);
        if (g->gestureType() == Qt::ZoomNativeGesture) {
            if (onGesture)
                onGesture();
            // The gesture's value is a change, not a factor: 0.1 enlarges by a tenth and -0.1
            // shrinks by a tenth.
            zoomBy(1.0 + g->value());
            return true;
        }
        if (g->gestureType() == Qt::RotateNativeGesture) {
            if (onGesture)
                onGesture();
            rotateBy(g->value());
            return true;
        }
        if (g->gestureType() == Qt::SmartZoomNativeGesture) {
            resetToPage();
            return true;
        }
    }
    return CTouchNoGesImageView::event(event);
}

// ---- the page ----------------------------------------------------------------------

CImageSelectController::CImageSelectController(const QString& nibName, QObject* parent)
    : CBaseViewController(nibName, parent)
{
    // Each page reads its files under a key of its own.
    static int pageCount = 0;
    // Numbers the pages from 1, so two open pages do not take each other's results in
    // finishDoThings or close each other's jobs.
    m_JobKey = QStringLiteral("openImage%1").arg(++pageCount);
    m_IsAddGestureForClose = false;
    m_IsAddPanForClose = false;
    m_IsShowButton = false;
}

CImageSelectController::~CImageSelectController()
{
    // gotoBackDoSomething closes the same job; this covers a page that is destroyed without going
    // through it.
    CThreadForDoThingsManager::closeOneThreadByKey(m_JobKey);
}

CImageSelectController* CImageSelectController::createImageSelectController(const QImage& image,
                                                                           const QString& fullPath)
{
    auto* page = new CImageSelectController(CFunction::changeNibName(QStringLiteral("CImageSelectController")));
    // Nothing is shown yet, as the view does not exist; viewDidLoad picks these up. When both are
    // given the image is shown and the file is not read, and the path serves for the title,
    // stepping and saving.
    page->m_Image = image;
    page->m_Path = fullPath;
    return page;
}

void CImageSelectController::loadView()
{
    CBaseViewController::loadView();
    QWidget* content = m_ContentViewForAllInterface();
    m_SeeView = new CImageSelectPictureView(content);
    m_SeeView->setObjectName(QStringLiteral("m_SeeImageView"));
    m_SeeView->onGesture = [this] { hideBars(); };
    m_SeeView->onTap = [this] { m_BarsHidden ? showBars() : hideBars(); };
    m_Slider = new QSlider(Qt::Horizontal, content);
    m_Slider->setObjectName(QStringLiteral("m_AlertSlider"));
    m_Slider->setRange(0, 100);
    m_Slider->setValue(100);
    m_Slider->hide();
    // The slider tells how much of the picture is left: 100 gives a white of alpha 0, and 40 gives
    // 255 times 0.6, which is 153. The white view is made in viewDidAppear, so before that a
    // change has nothing to act on.
    connect(m_Slider, &QSlider::valueChanged, this, [this](int value) {
        if (m_AlphaView)
            m_AlphaView->setStyleSheet(
                QStringLiteral("background: rgba(255,255,255,%1);").arg(int(std::lround(255 * (1.0 - value / 100.0)))));
    });

    // Made without a parent; viewDidLoad hands it to the navigation item when there is a path and
    // hides it when there is none.
    m_TitleBox = new QWidget;
    m_TitleBox->setObjectName(QStringLiteral("m_TitleView"));
    auto makeButton = [this](const char* name) {
        auto* button = new platform::Button(m_TitleBox);
        button->setObjectName(QLatin1String(name));
        return button;
    };
    m_Latest = makeButton("m_LatestButton");
    m_Title = makeButton("m_TitleButton");
    m_Next = makeButton("m_NextButton");
    m_Latest->setToolTip(imagePageText("previousFile"));
    m_Next->setToolTip(imagePageText("nextFile"));
    connect(m_Latest, &QAbstractButton::clicked, this, [this] { gotoLatest(); });
    connect(m_Next, &QAbstractButton::clicked, this, [this] { gotoNext(); });
    connect(m_Title, &QAbstractButton::clicked, this, [this] { clickTitle(); });
    m_TopFinishItem = new platform::BarButtonItem(this);
    makeMenuBar();
}

void CImageSelectController::makeMenuBar()
{
    QWidget* content = m_ContentViewForAllInterface();
    m_MenuBar = new CRemoveSuperGestureScrollView(content);
    m_MenuBar->setObjectName(QStringLiteral("m_MenuBarView"));
    m_MenuBar->setFrameShape(QFrame::NoFrame);
    m_MenuBar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_MenuBar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    platform::SidewaysWheel::install(m_MenuBar);
    // A bar of its own: the picture under it may be of any colour.
    m_MenuBar->setStyleSheet(
        QStringLiteral("#m_MenuBarView { background: %1; border: none; }"
                       " #m_MenuBarView > QWidget, QWidget#imageMenuRow { background: transparent; }")
            .arg(CSkinManager::getSkinManager()->barBackColor().name()));
    // A row wider than the page says so at the side where it goes on.
    platform::showScrollEdgeHints(m_MenuBar, CSkinManager::getSkinManager()->barBackColor(),
                                  CSkinManager::getSkinManager()->clickTextColor());
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("imageMenuRow"));
    row->resize(kImagePageRowWidth, kImagePageRowHeight);
    m_MenuBar->setWidget(row);
    // One entry per button. An entry with an image becomes an icon, one without takes its words
    // from textKey. An entry whose action is null gets it by name in the loop below, so a new
    // entry of that kind needs a branch there. The x and width are a first placing that
    // layoutMenuRow replaces, keeping this order.
    const struct {
        int x;
        int width;
        const char* image;
        const char* textKey;
        void (CImageSelectController::*action)();
        const char* name;
        const char* tipKey = nullptr;
    } buttons[] = {
        {10, 60, "btn_function_clip_a.png", nullptr, &CImageSelectController::openCropPage, "cropButton", "toolCrop"},
        {80, 60, "xunzhuan_icon.png", nullptr, &CImageSelectController::openRotatePage, "rotateButton", "toolRotate"},
        {150, 60, "btn_function_stylize_a.png", nullptr, &CImageSelectController::openFilterPage, "filterButton", "toolFilter"},
        {220, 60, "btn_function_color_a.png", nullptr, &CImageSelectController::openDrawPage, "drawButton", "toolDraw"},
        {290, 60, "icon_btn_textbubble_b.png", nullptr, &CImageSelectController::openBubblePage, "bubbleButton", "toolBubble"},
        {360, 60, "icon_btn_blur_round_b.png", nullptr, &CImageSelectController::openBlurPage, "blurButton", "toolBlur"},
        {430, 60, "icon_buffing_b.png", nullptr, &CImageSelectController::toggleFadeSlider, "fadeButton", "toolFade"},
        {500, 60, "icon_resize_to_screen_size.png", nullptr, &CImageSelectController::resizeToPage, "resizeButton", "toolFitPage"},
        {570, 60, "icon_save_image_to_library.png", nullptr, nullptr, "albumButton", "savePthoto"},
        {640, 200, nullptr, "setScreenCutBackground", nullptr, "snapshotBackButton"},
        {850, 200, nullptr, "setTopImageBackground", nullptr, "pictureBackButton"},
        // The picture view turned by a quarter either way.
        {1060, 60, "ios7_s2p_nishizhen_c.png", nullptr, nullptr, "turnLeftButton", "turnLeft"},
        {1130, 60, "ios7_s2p_shunshizhen_c.png", nullptr, nullptr, "turnRightButton", "turnRight"},
    };
    for (const auto& b : buttons) {
        std::function<void()> action;
        const QString name = QLatin1String(b.name);
        if (b.action) {
            // Copied out of the table, because the table ends with this function while the action
            // is called later by a click.
            const auto member = b.action;
            action = [this, member] { (this->*member)(); };
        } else if (name == QLatin1String("albumButton")) {
            action = [this] { saveImageToAlbum(pageSnapshot()); };
        } else if (name == QLatin1String("snapshotBackButton")) {
            action = [this] { setBackgroundImage(pageSnapshot(), false); };
        } else if (name == QLatin1String("pictureBackButton")) {
            action = [this] { setBackgroundImage(m_Image, true); };
        } else if (name == QLatin1String("turnLeftButton")) {
            action = [this] { m_SeeView->rotateBy(-90); };
        } else {
            // The last branch takes what is left, here turnRightButton; another name without an
            // action or a branch would turn the picture right as well.
            action = [this] { m_SeeView->rotateBy(90); };
        }
        const QRect frame(b.x, 4, b.width, 44);
        platform::Button* button =
            b.image ? CCreateButton::createOneMenuButton(
                          frame, CImageManager::getOrCreatePubImage(QLatin1String(b.image), true), action, row)
                    : CCreateButton::createOneMenuButton(frame, imagePageText(b.textKey), action, row);
        button->setObjectName(name);
        if (b.tipKey)
            button->setToolTip(imagePageText(b.tipKey));
        // Kept so that setBackgroundImage can point to the crop tool when the picture has the
        // wrong shape.
        if (name == QLatin1String("cropButton"))
            m_CutButton = button;
    }
}

// Places the buttons for a page of the given width in three attempts: the widest of three spacings
// that fits, then narrowed text buttons, and last the roomiest spacing with a row that scrolls.
// With the table's eleven icons and two texts of 180 the spacings need 1160, 1016 and 944.
void CImageSelectController::layoutMenuRow(int width)
{
    QWidget* row = m_MenuBar ? m_MenuBar->widget() : nullptr;
    if (!row)
        return;
    const QList<platform::Button*> buttons = row->findChildren<platform::Button*>(QString(), Qt::FindDirectChildrenOnly);
    QList<int> textWidths;
    // Zero marks an icon button, whose width comes from the spacing. A text button gets its words
    // plus 24 points, but at least 60, so its entry cannot be mistaken for an icon.
    for (platform::Button* b : buttons)
        textWidths << (b->title().isEmpty() ? 0 : std::max(60, b->fontMetrics().horizontalAdvance(b->title()) + 24));
    // The roomiest spacing that shows every button; the row scrolls when
    // none does (a phone).
    struct Spacing {
        int icon;
        int gap;
    };
    constexpr Spacing spacings[] = {{60, 10}, {52, 6}, {48, 4}};
    // There is one gap before the first button and one after each: eleven icons of 60, two texts
    // of 180 and fourteen gaps of 10 make 1160.
    auto rowWidth = [&](const Spacing& sp) {
        int total = sp.gap;
        for (int t : textWidths)
            total += (t ? t : sp.icon) + sp.gap;
        return total;
    };
    Spacing chosen = spacings[0];
    bool fits = false;
    for (const Spacing& sp : spacings) {
        if (rowWidth(sp) <= width) {
            chosen = sp;
            fits = true;
            break;
        }
    }
    // Nearly wide enough (a pad with a large font): the text buttons share
    // what the icons leave and shrink their words to it.
    const Spacing tight{44, 4};
    int texts = 0;
    int iconsWidth = tight.gap;
    for (int t : textWidths) {
        if (t)
            ++texts;
        else
            iconsWidth += tight.icon;
        iconsWidth += tight.gap;
    }
    // What the icons and gaps leave is split evenly among the texts. For the row above at width
    // 800, icons and gaps take 540, which leaves 130 for each text. No texts means no share, and
    // no division by zero.
    const int share = texts ? (width - iconsWidth) / texts : 0;
    // Below 120 points for a text the squeeze is given up and the row scrolls: at width 700 the
    // share would be 80, so the first spacing stays chosen and the row is 1160 wide.
    const bool squeeze = !fits && texts && share >= 120;
    if (squeeze)
        chosen = tight;
    // The skin's text buttons shrink their words to the width they get.
    if (squeeze)
        for (int& t : textWidths)
            if (t)
                t = std::min(t, share);
    // From here x is the left edge of the next button, and after the loop it is the width the row
    // needs.
    int x = chosen.gap;
    for (int i = 0; i < buttons.size(); ++i) {
        const int bw = textWidths[i] ? textWidths[i] : chosen.icon;
        buttons[i]->setGeometry(x, 4, bw, 44);
        x += bw + chosen.gap;
    }
    // The row is at least as wide as the page, and wider when the buttons need it, which is what
    // makes the scroll view scroll.
    row->resize(std::max(x, width), kImagePageRowHeight);
}

void CImageSelectController::viewDidLoad()
{
    CBaseViewController::viewDidLoad();
    CReInterface::changeInterfaceBarBorderButtonItemNormal(m_TopFinishItem, QStringLiteral("\u25bc"),
                                                           [this] { showActionPanel(); });
    m_NavigationItem()->setRightBarButtonItem(m_TopFinishItem);
    // Without a path there is no folder to step through, so a fixed title takes the place of the
    // file name with its two arrows.
    if (m_Path.isEmpty()) {
        m_TitleBox->hide();
        CReInterface::changeNavigationBarTitleNormal(imagePageText("eidtImage"), m_NavigationItem());
    } else {
        CSkinManager* skin = CSkinManager::getSkinManager();
        m_Title->setTitleElideMode(Qt::ElideRight);
        m_Title->setImage(CImageManager::getOrCreatePubColorImage(QStringLiteral("node/down.png"), true));
        m_Latest->setImage(CImageManager::getOrCreatePubColorImage(QStringLiteral("button/gotoPrivate.png"), true));
        m_Next->setImage(CImageManager::getOrCreatePubColorImage(QStringLiteral("button/gotoNext.png"), true));
        for (platform::Button* button : {m_Latest, m_Title, m_Next})
            button->setTitleColor(skin->clickTextColor());
        m_NavigationItem()->setTitleView(m_TitleBox);
        updateTitle();
    }
    // A picture given at creation is shown at once, without a read. The file is read only when
    // there is a path and no picture.
    if (!m_Image.isNull())
        showPicture(m_Image);
    if (!m_Path.isEmpty() && m_Image.isNull())
        loadPath(m_Path);
}

// The notice, the white view and the backdrop are made later than the page, so each is placed only
// if it exists. The menu row covers the bottom 52 points and the slider sits just above it.
void CImageSelectController::viewWillLayoutSubviews()
{
    CBaseViewController::viewWillLayoutSubviews();
    QWidget* content = m_ContentViewForAllInterface();
    const int w = content->width();
    const int h = content->height();
    m_SeeView->setGeometry(0, 0, w, h);
    if (m_Unreadable)
        m_Unreadable->setGeometry(20, 0, qMax(0, w - 40), h - kImagePageRowHeight);
    if (m_AlphaView)
        m_AlphaView->setGeometry(m_SeeView->geometry());
    if (m_BackImageView)
        m_BackImageView->setGeometry(0, 0, w, h);
    m_MenuBar->setGeometry(0, h - kImagePageRowHeight, w, kImagePageRowHeight);
    layoutMenuRow(w);
    m_Slider->setGeometry(20, h - kImagePageRowHeight - 40, qMax(0, w - 40), 30);
    const int side = 36;
    // Leaves 200 points of the bar for the other items, within limits: a page 400 wide gives 200,
    // one 1000 wide gives 420 and one 300 wide gives 120.
    const int titleWidth = qBound(120, w - 200, 420);
    m_TitleBox->resize(titleWidth, side);
    m_Latest->setGeometry(0, 0, side, side);
    m_Next->setGeometry(titleWidth - side, 0, side, side);
    m_Title->setGeometry(side, 0, titleWidth - 2 * side, side);
}

void CImageSelectController::viewDidAppear(bool animated)
{
    CBaseViewController::viewDidAppear(animated);
    // Made at the first appearance and kept for later ones, so coming back from an editing page
    // does not reset the fade.
    if (!m_AlphaView) {
        // The white over the picture that the fade slider shows.
        m_AlphaView = new QWidget(m_ContentViewForAllInterface());
        m_AlphaView->setObjectName(QStringLiteral("m_ShowAlphaView"));
        m_AlphaView->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_AlphaView->setAttribute(Qt::WA_StyledBackground);
        m_AlphaView->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0);"));
        m_AlphaView->setGeometry(m_SeeView->geometry());
        // The order matters: the white must cover the picture but stay below the menu row and the
        // slider, which are raised after it.
        m_AlphaView->stackUnder(m_Slider);
        m_AlphaView->show();
        m_MenuBar->raise();
        m_Slider->raise();
    }
    // Laid out again with the width the content has now, before the indicators are flashed, as
    // they depend on how far the row scrolls.
    layoutMenuRow(m_ContentViewForAllInterface()->width());
    platform::flashScrollIndicators(m_MenuBar);
}

void CImageSelectController::willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                                                      double duration)
{
    CBaseViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
    if (m_Panel)
        m_Panel->changeBackImage();
}

void CImageSelectController::gotoBackDoSomething()
{
    // A read still running for this page is closed with it, and so is an open action panel.
    CThreadForDoThingsManager::closeOneThreadByKey(m_JobKey);
    CPopupPanelViewBase::closeHeld(m_Panel);
}

// ---- the picture -----------------------------------------------------------------

void CImageSelectController::showPicture(const QImage& image)
{
    // Replaces the picture without marking it as edited; changeTheImage adds the mark.
    m_Image = image;
    m_SeeView->setPicture(image);
}

void CImageSelectController::changeTheImage(const QImage& image)
{
    // An editing page that hands back no picture leaves the present one and its edited state
    // alone.
    if (image.isNull())
        return;
    showPicture(image);
    // From now on askOrNavigate asks before another picture takes this one's place, and gotoBack
    // does so when there is a file to write to.
    m_IsEditImage = true;
}

void CImageSelectController::imageRotateProcessDone(const QImage& image)
{
    // The rotation page reports through this delegate call, while the pages opened by openEditPage
    // use a function; both end in changeTheImage.
    changeTheImage(image);
}

void CImageSelectController::updateTitle()
{
    m_Title->setTitle(QFileInfo(m_Path).fileName());
}

void CImageSelectController::loadPath(const QString& fullPath)
{
    // The path and the title change at once, while the picture follows when the worker is done.
    // Type 0 marks a read of the page's own file, as opposed to a picked photo.
    m_Path = fullPath;
    updateTitle();
    readOnWorker(fullPath, 0);
}

void CImageSelectController::readOnWorker(const QString& fullPath, int pickerType)
{
    // Each read gets the next number and carries it along, so a result can be matched with the
    // latest request. The picker type travels the same way.
    const int serial = ++m_LoadSerial;
    CThreadForDoThingsManager::createNewThreadForDoThings(
        QVariantList{fullPath, serial, pickerType}, m_JobKey, this,
        [](CThreadForDoThings& job, const QVariant& parameters, const QString&) -> QVariant {
            const QVariantList p = parameters.toList();
            // This runs on the worker, so it takes its input from the parameters and touches no
            // member of the page. The copy for drawing is made here too, to keep the scaling of a
            // large picture off the interface thread.
            CImageFile::Loaded loaded = CImageFile::load(p.value(0).toString());
            ImagePageOpened opened;
            opened.error = loaded.error;
            if (job.checkFunc() && !loaded.image.isNull()) {
                opened.image = loaded.image;
                opened.shown = imagePageShownCopy(loaded.image);
            }
            // The number and the type go back unchanged at places 1 and 2, where finishDoThings
            // reads them.
            return QVariantList{QVariant::fromValue(opened), p.value(1), p.value(2)};
        });
}

void CImageSelectController::finishDoThings(const DoThingsResult& result)
{
    if (result.key != m_JobKey)
        return;
    const QVariantList data = result.data.toList();
    const int serial = data.value(1).toInt();
    // If file 1 is still being read when file 2 is asked for, the result numbered 1 arrives with
    // m_LoadSerial at 2 and is dropped, so it cannot replace the newer picture.
    if (serial != m_LoadSerial)
        return; // a later file was asked for
    // Equal numbers mean that the latest read has ended; cancelDoThings makes them equal in the
    // same way.
    m_ShownSerial = serial;
    const ImagePageOpened opened = data.value(0).value<ImagePageOpened>();
    const int pickerType = data.value(2).toInt();
    if (opened.image.isNull()) {
        const char* key = opened.error == CImageFile::LoadError::TooLarge ? "imageTooLarge" : "imageCannotOpen";
        CMBProgressHUD::showHudAutoHideWithText2s(imagePageText(key));
        // When a picked photo fails, the picture on screen stays and the short message is the only
        // sign. When the page's own file fails, the old picture must go, since the path and title
        // already name the new file.
        if (pickerType == 0) {
            // The page stays, without a picture and its tools: the notice
            // says why.
            m_Image = QImage();
            m_SeeView->setPicture(QImage(), QImage());
            showUnreadable(QFileInfo(m_Path).fileName() + QLatin1Char('\n') + imagePageText(key));
        }
        return;
    }
    // Takes away a notice left by an earlier failure and enables the tools again.
    showUnreadable(QString());
    if (pickerType == 1) {
        // The page as it is stays behind the new picture.
        const QImage backdrop = pageSnapshot();
        if (!m_BackImageView) {
            m_BackImageView = new platform::ImageView(m_ContentViewForAllInterface());
            m_BackImageView->setObjectName(QStringLiteral("m_SaveTheBackImage"));
        }
        // The snapshot was taken before the new picture is set further down, otherwise it would
        // show the new one. Lowering the view puts it beneath the picture view.
        m_BackImageView->setImage(backdrop);
        m_BackImageView->setGeometry(m_ContentViewForAllInterface()->rect());
        m_BackImageView->lower();
        m_BackImageView->show();
    }
    if (pickerType != 0)
        m_ImagePickerType = pickerType;
    // Set directly and not through showPicture, which would scale the picture a second time on
    // this thread.
    m_Image = opened.image;
    m_SeeView->setPicture(opened.image, opened.shown);
}

platform::Label* CImageSelectController::unreadableLabel() const
{
    return m_Unreadable.data();
}

// A text shows the notice over the page and an empty string hides it. The label is made for the
// first notice and used again later.
void CImageSelectController::showUnreadable(const QString& notice)
{
    if (!notice.isEmpty() && !m_Unreadable) {
        m_Unreadable = new platform::Label(m_ContentViewForAllInterface());
        m_Unreadable->setObjectName(QStringLiteral("imageCannotOpen"));
        m_Unreadable->setAlignment(Qt::AlignCenter);
        m_Unreadable->setNumberOfLines(0);
        CSkinManager::changeNormalLabelText(m_Unreadable);
        // The label gets its place only in the layout, so that is run once for the new label.
        viewWillLayoutSubviews();
    }
    if (m_Unreadable) {
        m_Unreadable->setText(notice);
        m_Unreadable->setVisible(!notice.isEmpty());
        m_Unreadable->raise();
    }
    // The tools need a picture, so they are off while a notice stands. The arrows in the title are
    // left on, so the user can still step to another file.
    m_MenuBar->setEnabled(notice.isEmpty());
    m_TopFinishItem->setEnabled(notice.isEmpty());
}

// Without this the two numbers would stay apart after a cancelled read, as if it were still
// running.
void CImageSelectController::cancelDoThings(const DoThingsResult& result)
{
    if (result.key == m_JobKey)
        m_ShownSerial = m_LoadSerial;
}

// ---- previous, next and the image list ---------------------------------------------

QStringList CImageSelectController::imageNames() const
{
    if (m_Path.isEmpty())
        return {};
    const QString folder = QFileInfo(m_Path).absolutePath();
    QStringList names;
    // A folder that cannot be listed counts as an empty one.
    const QStringList files = CFileFunc::getOneFullPathFiles(folder, COpenFile::getFileImageExtension()).value_or(QStringList());
    for (const QString& file : files)
        names << QFileInfo(file).fileName();
    // Plain character order: "10.png" comes before "2.png", and capitals come before small
    // letters. Stepping and the list both follow it.
    names.sort();
    return names;
}

// Type 1 goes to the previous file, 3 to the next and 2 opens the list. The folder is listed anew
// at each call, so files added or removed meanwhile are taken into account. A file that is no
// longer in it has index -1, and then either arrow just turns itself off.
void CImageSelectController::doNavigation(int alertType)
{
    const QStringList names = imageNames();
    const int index = int(names.indexOf(QFileInfo(m_Path).fileName()));
    const QString folder = QFileInfo(m_Path).absolutePath();
    switch (alertType) {
    case 1:
        if (index > 0) {
            loadPath(QDir(folder).filePath(names.at(index - 1)));
            m_Latest->setEnabled(index - 1 > 0);
            m_Next->setEnabled(true);
        } else {
            m_Latest->setEnabled(false);
        }
        break;
    case 3:
        // With a, b and c in the folder and b shown, this loads c, turns the next arrow off
        // because index 2 is the last, and turns the previous arrow on.
        if (index >= 0 && index < names.size() - 1) {
            loadPath(QDir(folder).filePath(names.at(index + 1)));
            m_Next->setEnabled(index + 1 < names.size() - 1);
            m_Latest->setEnabled(true);
        } else {
            m_Next->setEnabled(false);
        }
        break;
    case 2:
        m_Popover = FPPopoverController::createPopoverControlerAndShow(names, folder, m_TitleBox, this);
        break;
    default:
        break;
    }
}

void CImageSelectController::askOrNavigate(int alertType)
{
    // An edited picture asks first whether to write it over its file.
    if (m_IsEditImage) {
        // The answer comes later in alertAction, which has nothing but this number to tell what
        // the user wanted.
        m_AlertType = alertType;
        CNotify::notifyWithSaveDontSaveOrCancel(imagePageText("isSave"), this);
        return;
    }
    doNavigation(alertType);
}

void CImageSelectController::gotoLatest()
{
    askOrNavigate(1);
}

void CImageSelectController::gotoNext()
{
    askOrNavigate(3);
}

void CImageSelectController::clickTitle()
{
    askOrNavigate(2);
}

void CImageSelectController::gotoBack()
{
    // Closing with an edit of a file asks as stepping to another picture does.
    if (m_IsEditImage && !m_Path.isEmpty() && !isBeingRemoved()) {
        m_AlertType = kAlertClose;
        CNotify::notifyWithSaveDontSaveOrCancel(imagePageText("isSave"), this);
        return;
    }
    CBaseViewController::gotoBack();
}

void CImageSelectController::alertAction(platform::AlertController*, qint64 clickedButtonAtIndex)
{
    // Taken and cleared in one step, so a later answer cannot repeat this action.
    const int type = std::exchange(m_AlertType, 0);
    if (clickedButtonAtIndex == 2)
        return; // Cancel: the edit stays on screen
    // Button 0 saves, and the page goes on only if that worked. The remaining button goes on
    // without saving.
    if (clickedButtonAtIndex == 0 && !saveImageOverFile())
        return; // the notice said why; the edit stays on screen
    // Cleared before moving on, because the edit is now either in the file or given up. The calls
    // below go past askOrNavigate and this class's gotoBack, so the question is not put again.
    m_IsEditImage = false;
    if (type == kAlertClose)
        CBaseViewController::gotoBack();
    else
        doNavigation(type);
}

void CImageSelectController::chooseOneFullPath(const QString& fullPath, bool)
{
    if (m_Popover)
        m_Popover->dismissPopoverAnimated(false);
    loadPath(fullPath);
    // Both arrows are turned on without looking at where the file stands in the folder; at either
    // end the next press of that arrow finds no neighbour and turns it off in doNavigation.
    m_Latest->setEnabled(true);
    m_Next->setEnabled(true);
}

// Gives the list the row of the present file, in section 0, or nothing when the file is not among
// the names.
std::optional<platform::IndexPath> CImageSelectController::countIndexPath(const QStringList& names)
{
    const qsizetype row = names.indexOf(QFileInfo(m_Path).fileName());
    if (row < 0)
        return std::nullopt;
    return platform::IndexPath{0, int(row)};
}

void CImageSelectController::popoverControllerDidDismissPopoverForFP(FPPopoverController*)
{
    // The arrow beside the title points down while the list is closed and up while it is open.
    m_Title->setImage(CImageManager::getOrCreatePubColorImage(QStringLiteral("node/down.png"), true));
}

void CImageSelectController::presentedNewPopoverController(FPPopoverController*, FPPopoverController*)
{
    m_Title->setImage(CImageManager::getOrCreatePubColorImage(QStringLiteral("node/up.png"), true));
}

// ---- the tool row --------------------------------------------------------------------

void CImageSelectController::openEditPage(int which)
{
    // There is nothing to edit before the first picture has arrived or after a failed read.
    if (m_Image.isNull())
        return;
    const CScreenRegistry::Pages& pages = CScreenRegistry::pages();
    // The place in this array is the number the five callers below pass, from 0 for crop to 4 for
    // blur, so the order must match theirs. There is no range check.
    const CScreenRegistry::Pages::ImageEditPage* editPages[] = {&pages.cropImage, &pages.filterImage, &pages.drawImage,
                                                            &pages.bubbleImage, &pages.blurImage};
    const auto& open = *editPages[which];
    // A page that has not been registered makes the button do nothing.
    if (!open)
        return;
    // The editing page may outlive this one; the pointer then turns null and the edited picture is
    // dropped instead of reaching a deleted page.
    QPointer<CImageSelectController> self(this);
    open(m_Image, this, [self](const QImage& edited) {
        if (self)
            self->changeTheImage(edited);
    });
}

void CImageSelectController::openCropPage()
{
    openEditPage(0);
}

void CImageSelectController::openFilterPage()
{
    openEditPage(1);
}

void CImageSelectController::openDrawPage()
{
    openEditPage(2);
}

void CImageSelectController::openBubblePage()
{
    openEditPage(3);
}

void CImageSelectController::openBlurPage()
{
    openEditPage(4);
}

void CImageSelectController::openRotatePage()
{
    if (m_Image.isNull())
        return;
    // Opened directly and not through the registry. This page is passed along and gets the result
    // in imageRotateProcessDone.
    CEffectManager::presentViewControllerEffect(CRotateImageController::createRotateImageController(m_Image, this),
                                                this);
}

void CImageSelectController::toggleFadeSlider()
{
    m_Slider->setVisible(!m_Slider->isVisible());
    if (m_Slider->isVisible())
        m_Slider->raise();
}

void CImageSelectController::resizeToPage()
{
    m_SeeView->resetToPage();
}

void CImageSelectController::hideBars()
{
    // m_BarsHidden decides what the next tap does. A drag or zoom hides the bars too, so the next
    // tap after one brings them back. The slider is not among what showBars brings back; its
    // button does that.
    m_BarsHidden = true;
    m_Slider->hide();
    m_NavigationBar()->hide();
    m_MenuBar->hide();
}

void CImageSelectController::showBars()
{
    m_BarsHidden = false;
    m_NavigationBar()->show();
    m_MenuBar->show();
}

// ---- saving ------------------------------------------------------------------------

QImage CImageSelectController::pageSnapshot()
{
    // Remembered first, so that a snapshot taken while the bars are hidden does not bring them up.
    // They must be hidden during the grab, as the menu row is part of the content being drawn. The
    // white of the fade stays in and so appears in the picture.
    const bool barShown = m_NavigationBar()->isVisible();
    const bool rowShown = m_MenuBar->isVisible();
    m_MenuBar->hide();
    m_Slider->hide();
    m_NavigationBar()->hide();
    const QImage image = CFunction::getViewImage(m_ContentViewForAllInterface());
    m_MenuBar->setVisible(rowShown);
    m_NavigationBar()->setVisible(barShown);
    return image;
}

QString CImageSelectController::saveImageToAlbum(const QImage& image)
{
    if (image.isNull())
        return {};
    // The desktop's photo album is the user's Pictures folder.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Some systems name no such folder; the home folder is used then.
    if (folder.isEmpty())
        folder = QDir::homePath();
    // The result is not looked at here: if the folder could not be made, the save below fails and
    // gives the reason.
    QDir().mkpath(folder);
    const QString path =
        QDir(folder).filePath(QStringLiteral("save_%1.png").arg(CFunction::getDateTime(QDateTime::currentDateTime())));
    QString why;
    if (!CImageFile::saveOver(image, path, &why)) {
        CMBProgressHUD::showHudAutoHideWithText2s(imagePageText("photoLibSaveFailed") + QStringLiteral("\n") + why);
        // An empty string means that nothing was written, whether for lack of a picture or because
        // the save failed; otherwise the caller gets the path.
        return {};
    }
    CMBProgressHUD::showHudAutoHideWithText2s(imagePageText("saveSuccess") + QStringLiteral(": ")
                                              + QDir::toNativeSeparators(path));
    return path;
}

QString CImageSelectController::saveImageToFolder(const QImage& image)
{
    // The target is the folder of the page's file, so a page without a path has nowhere to save
    // to.
    if (image.isNull() || m_Path.isEmpty())
        return {};
    const QString path = QDir(QFileInfo(m_Path).absolutePath())
                             .filePath(QStringLiteral("save_%1.png").arg(CFunction::getDateTime(QDateTime::currentDateTime())));
    QString why;
    if (!CImageFile::saveOver(image, path, &why)) {
        CMBProgressHUD::showHudAutoHideWithText2s(imagePageText("imageSaveFailed") + QStringLiteral("\n") + why);
        return {};
    }
    CMBProgressHUD::showHudAutoHideWithText(imagePageText("saveSuccess"));
    return path;
}

bool CImageSelectController::saveImageOverFile()
{
    // Nothing to write counts as success, because alertAction takes false as a reason to stay on
    // the page with the edit.
    if (m_Path.isEmpty() || m_Image.isNull())
        return true;
    QString why;
    if (!CImageFile::saveOver(m_Image, m_Path, &why)) {
        CMBProgressHUD::showHudAutoHideWithText2s(imagePageText("imageSaveFailed") + QStringLiteral("\n") + why);
        return false;
    }
    return true;
}

bool CImageSelectController::hasScreenShape(const QSize& picture, const QSizeF& screen)
{
    // An empty size would mean dividing by a height of zero.
    if (picture.isEmpty() || screen.isEmpty())
        return false;
    const double ratio = double(picture.width()) / picture.height();
    const double screenRatio = screen.width() / screen.height();
    // The ratios may differ by just under 0.01: on a screen of 1920 by 1080, which is 1.778, a
    // picture of 1600 by 900 fits and one of 1600 by 1000, which is 1.6, does not. Width is set
    // against height as they stand, so a picture on its side does not fit.
    return ratio > screenRatio - 0.01 && ratio < screenRatio + 0.01;
}

bool CImageSelectController::setBackgroundImage(const QImage& image, bool checkRatio)
{
    if (image.isNull())
        return false;
    // The picture itself is checked, while callers that pass a page snapshot skip the check.
    if (checkRatio && !hasScreenShape(image.size(), CGlobals::getGlobals()->getScreenFrame().size())) {
        CMBProgressHUD::showHudAutoHideWithText2s(imagePageText("imageSizeNote"));
        if (m_CutButton)
            m_CutButton->setHighlighted(true);
        return false;
    }
    // The background, and a copy among the used backgrounds to choose it again.
    QByteArray png;
    // Encoded in memory first, so a picture that cannot be encoded is noticed before the
    // background is written.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        CMBProgressHUD::showHudAutoHideWithText2s(imagePageText("imageSaveFailed"));
        return false;
    }
    const CSaveImage::Saved saved = CSaveImage::saveImageDataToPath(png, CFunction::changeBackImage());
    if (!saved.ok) {
        CMBProgressHUD::showHudAutoHideWithText2s(imagePageText("imageSaveFailed") + QStringLiteral("\n") + saved.error);
        return false;
    }
    // The skin is switched over and the views are refreshed only after the new picture has been
    // saved, so a failure above leaves the old background in use.
    CSkinManager::getSkinManager()->setBackGroundUseImage(true, true);
    CUserOpToFlush::flushBackView();
    // This is the page's own gotoBack, so with an unsaved edit of a file the question still comes
    // before the page closes. The return value speaks of the background, not of the closing.
    gotoBack();
    return true;
}

// ---- the action panel ------------------------------------------------------------------

QStringList CImageSelectController::panelKeys() const
{
    // buttonClickIndex works with the positions in this list, so the order must match its cases.
    // The two entries for saving into the folder are optional and stand last, so leaving them out
    // does not shift the others.
    QStringList keys = {QStringLiteral("saveScreenCutPthoto"),    QStringLiteral("saveTopPhoto"),
                        QStringLiteral("sharescreencut"),         QStringLiteral("sharetopimage"),
                        QStringLiteral("changePhoto"),            QStringLiteral("changeFromphotoLibrary"),
                        QStringLiteral("getPhotoToTop"),          QStringLiteral("photoLibraryAdd"),
                        QStringLiteral("setScreenCutBackground"), QStringLiteral("setTopImageBackground")};
    if (!m_Path.isEmpty() && CFunction::checkOneFullPathWriteAble(QFileInfo(m_Path).absolutePath()))
        keys << QStringLiteral("saveScreenCutPthotoToFold") << QStringLiteral("saveTopPhotoToFold");
    return keys;
}

void CImageSelectController::showActionPanel()
{
    // The names are worked out only when a panel is made; while one is held it is shown again as
    // it is.
    if (!m_Panel) {
        QStringList names;
        for (const QString& key : panelKeys())
            names << CLanguageManager::getGlobalValueByKey(key);
        m_Panel = CPopupPanelRightView::createPopupPanelRightView(names, this);
    }
    // Qt hides a widget when its parent is set, so the panel has to be shown and raised
    // afterwards.
    m_Panel->setParent(view());
    m_Panel->setGeometry(view()->rect());
    m_Panel->show();
    m_Panel->raise();
}

void CImageSelectController::closePopupPanelView()
{
    CPopupPanelViewBase::closeHeld(m_Panel);
}

void CImageSelectController::buttonClickIndex(int index, platform::Button*)
{
    closePopupPanelView();
    // Gets a photo from the camera or from a file. Type 2 puts it in place of the present picture;
    // type 1 also keeps the page as it looks now as a backdrop behind it.
    auto pickPhoto = [this](bool camera, int type) {
        platform::MediaPicker* picker = platform::MediaPicker::current();
        if (!camera) {
            const QStringList files =
                picker->chooseFiles(view(), platform::MediaPicker::Kind::Images, imagePageText("eidtImage"),
                                    imagePageText("filterImages"));
            // Closing the chooser without a choice gives an empty list and changes nothing. A
            // chosen file is read by the worker, and finishDoThings then does the work for its
            // type.
            if (!files.isEmpty())
                readOnWorker(files.first(), type);
            return;
        }
        if (!picker->hasCamera()) {
            CMBProgressHUD::showHudAutoHideWithText(imagePageText("cannotPhoto"));
            return;
        }
        // A camera photo is already in memory, so it is shown here without the worker, and the
        // backdrop for type 1 is made here in the same way as in finishDoThings.
        const QImage photo = picker->takePhoto(view(), imagePageText("eidtImage"));
        if (photo.isNull())
            return;
        m_ImagePickerType = type;
        if (type == 1) {
            m_BackImageView = m_BackImageView ? m_BackImageView : new platform::ImageView(m_ContentViewForAllInterface());
            m_BackImageView->setObjectName(QStringLiteral("m_SaveTheBackImage"));
            // Has to come before showPicture, otherwise the backdrop would show the new photo.
            m_BackImageView->setImage(pageSnapshot());
            m_BackImageView->setGeometry(m_ContentViewForAllInterface()->rect());
            m_BackImageView->lower();
            m_BackImageView->show();
        }
        showPicture(photo);
    };
    // The numbers are positions in panelKeys. Cases 10 and 11 can come up only when the folder was
    // writable as the panel was made.
    switch (index) {
    case 0: saveImageToAlbum(pageSnapshot()); break;
    case 1: saveImageToAlbum(m_Image); break;
    case 2: CUseOpForPubFuncs::shareImage(pageSnapshot(), QString(), this, view(), false); break;
    case 3: CUseOpForPubFuncs::shareImage(m_Image, QString(), this, view(), false); break;
    case 4: pickPhoto(true, 2); break;
    case 5: pickPhoto(false, 2); break;
    case 6: pickPhoto(true, 1); break;
    case 7: pickPhoto(false, 1); break;
    case 8: setBackgroundImage(pageSnapshot(), false); break;
    case 9: setBackgroundImage(m_Image, true); break;
    case 10: saveImageToFolder(pageSnapshot()); break;
    case 11: saveImageToFolder(m_Image); break;
    default: break;
    }
}
