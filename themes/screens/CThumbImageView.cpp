/*
 * Runs one draggable picture through press, move and release, while its caption and delete badge
 * live as separate siblings under the same parent. Frame changes made here go through setFrame,
 * which stores the exact frame, rounds it for the widget and has placeParts put the two siblings
 * in place. A press enlarges the picture and starts tracking, moves follow the pointer at a
 * limited rate and tell the delegate, and the release shrinks the picture and calls goHome. The
 * home is read at release, so a delegate that calls setHome during the drag decides where the
 * picture lands.
 */
#include "themes/screens/CThumbImageView.h"

#include "appearance/CImageManager.h"
#include "appearance/CMBProgressHUD.h"
#include "appearance/CSkinManager.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/Animation.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/KeepsTouches.h"
#include "platform/widgets/Label.h"

#include <QElapsedTimer>
#include <QLineF>
#include <QMouseEvent>

#include <cmath>

namespace {

// One clock for all thumbnails, created on first use; while it is empty, now() falls back to the
// elapsed timer.
std::function<double()>& thumbClock()
{
    static std::function<double()> clock;
    return clock;
}

constexpr qreal kBigScale = 1.3;
constexpr int kCloseSide = 25;
// The page's grid keeps at least 28 points between two pictures of 64.
constexpr int kCaptionMaxWidth = 92;

} // namespace

void CThumbImageView::setClockForTesting(std::function<double()> clock)
{
    thumbClock() = std::move(clock);
}

double CThumbImageView::now()
{
    if (thumbClock())
        return thumbClock()();
    // The timer starts with the first reading, so values begin near zero and only differences
    // between two readings mean anything.
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.nsecsElapsed() / 1e9;
}

CThumbImageView::CThumbImageView(const QImage& image, QWidget* parent) : platform::ImageView(image, parent)
{
    platform::setKeepsTouches(this);
    setUserInteractionEnabled(true);
}

CThumbImageView::~CThumbImageView()
{
    // The caption and badge are children of the parent, not of this widget, so they must be
    // deleted here. If the parent has already destroyed them, the QPointers are null and delete
    // does nothing.
    delete m_Caption.data();
    delete m_Close.data();
}

CThumbImageView* CThumbImageView::createThumbImageView(const QPointF& origin, int andTag, const QString& andImageName,
                                                       const QString& andText, CThumbImageViewDelegate* andDelegate,
                                                       QWidget* parent)
{
    const QImage image =
        CImageManager::getOrCreatePubColorImage(QStringLiteral("tabbar/%1.png").arg(andImageName), false);
    if (image.isNull())
        return nullptr;
    CSkinManager* skin = CSkinManager::getSkinManager();
    auto* thumb = new CThumbImageView(image, parent);
    thumb->setObjectName(QStringLiteral("CThumbImageView"));
    thumb->setTintColor(skin->textColor());
    thumb->m_Delegate = andDelegate;
    thumb->m_ImageName = andImageName;
    // Pixels become points here: a picture of 128 pixels at a device ratio of 2 has a normal size
    // of 64.
    thumb->m_NormalSize = QSizeF(image.size()) / image.devicePixelRatio();

    auto* caption = new platform::Label(andText, parent);
    caption->setObjectName(QStringLiteral("m_CaptionLabel"));
    caption->setAlignment(Qt::AlignCenter);
    // The caption overlaps the picture's lower edge, so it lets the mouse through and a press
    // there can still start a drag.
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    CSkinManager::changeLabelTextNormalColor(caption, 1);
    thumb->m_Caption = caption;

    auto* close = new platform::Button(parent);
    close->setObjectName(QStringLiteral("m_CloseButton"));
    close->setImage(CImageManager::getOrCreatePubImage(QStringLiteral("button/icon_del.png"), false));
    close->hide();
    QObject::connect(close, &QAbstractButton::clicked, thumb, &CThumbImageView::deletePressed);
    thumb->m_Close = close;

    // The tag is set after m_Close, or the badge would miss its own: place 3 gives the badge 503.
    // Likewise setFrame comes last, once both siblings exist to be placed.
    thumb->changeTag(andTag);
    thumb->m_Home = QRectF(origin, thumb->m_NormalSize);
    thumb->setFrame(thumb->m_Home);
    return thumb;
}

void CThumbImageView::setButtonHidden(bool hidden)
{
    if (!m_Close)
        return;
    m_ButtonHidden = hidden;
    // A badge asked for while the picture is hidden stays hidden for now; showEvent applies the
    // remembered flag later.
    m_Close->setVisible(!hidden && isVisible());
    raiseAll();
}

void CThumbImageView::changeTag(int tag)
{
    m_Tag = tag;
    setProperty("tag", tag);
    if (m_Close)
        m_Close->setProperty("tag", tag + 500);
}

void CThumbImageView::setFrame(const QRectF& frame)
{
    // m_Frame keeps the fractions that toRect rounds away, so the centring and animation work from
    // exact values.
    m_Frame = frame;
    setGeometry(frame.toRect());
    // Called directly because setGeometry sends no move or resize event when the rounded geometry
    // is unchanged, and delays them while the widget is hidden.
    placeParts();
}

void CThumbImageView::placeParts()
{
    const QRect f = geometry();
    if (m_Caption) {
        // A caption longer than the picture is wide spreads beside it, up to
        // a width that stays clear of the neighbours' captions.
        const int text = int(std::ceil(m_Caption->textSize().width())) + 2;
        // With a picture 64 wide, a text of 81 gives 81, and the odd surplus of 17 is raised so
        // that w is 82 and 9 points stand out on each side. A text of 120 is capped at 92, 14
        // points on each side, which just uses up the 28 points between two neighbours.
        int w = qMax(f.width(), qMin(kCaptionMaxWidth, text));
        w += (w - f.width()) % 2; // centred to the point
        m_Caption->setGeometry(f.x() + (f.width() - w) / 2, f.y() + f.height() - 3, w, 35);
    }
    if (m_Close)
        m_Close->setGeometry(f.x() - 5, f.y() - 5, kCloseSide, kCloseSide);
}

void CThumbImageView::raiseAll()
{
    // The order matters: the badge is raised last so that it lies over both the picture and the
    // caption.
    raise();
    if (m_Caption)
        m_Caption->raise();
    if (m_Close)
        m_Close->raise();
}

void CThumbImageView::goHome()
{
    // Both ends are fixed at the start, so a setHome during the animation does not bend this run.
    // Only the distance between the top-left corners sets the time: 100 points take 0.3 s. The
    // size is interpolated along with the position.
    const QRectF from = m_Frame;
    const QRectF to = m_Home;
    const double seconds = 0.1 + 0.002 * QLineF(from.topLeft(), to.topLeft()).length();
    QPointer<CThumbImageView> self(this);
    platform::Animation::animate(this, seconds, [self, from, to](qreal t) {
        if (!self)
            return;
        self->setFrame(QRectF(from.x() + (to.x() - from.x()) * t, from.y() + (to.y() - from.y()) * t,
                              from.width() + (to.width() - from.width()) * t,
                              from.height() + (to.height() - from.height()) * t));
    });
}

void CThumbImageView::deletePressed()
{
    // The test is on the picture name, so it holds wherever the tab stands in the order.
    if (m_ImageName == QLatin1String("setImage")) {
        CMBProgressHUD::showHudAutoHideWithText(CLanguageManager::getGlobalValueByKey(QStringLiteral("cannotDelete")),
                                                1.0);
        return;
    }
    if (m_Delegate)
        m_Delegate->onDeleteButtonPressed(this);
}

// ---- the mouse as the finger -------------------------------------------------------

void CThumbImageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // startThumbImageEdit runs page code that may delete this thumbnail, so self is tested before
    // any member is read again. If the page made it movable meanwhile, the same press goes on into
    // a drag.
    QPointer<CThumbImageView> self(this);
    if (!m_IsCanMove && m_Delegate)
        m_Delegate->startThumbImageEdit();
    if (!self || !m_IsCanMove)
        return;
    m_Tracking = true;
    m_IsShowBig = true;
    // Growing about the centre keeps the picture in place: 64 becomes 83.2, so each edge moves out
    // by 9.6.
    const QPointF c = m_Frame.center();
    const QSizeF big = m_NormalSize * kBigScale;
    setFrame(QRectF(c.x() - big.width() / 2, c.y() - big.height() / 2, big.width(), big.height()));
    raiseAll();
    if (m_Delegate)
        m_Delegate->thumbImageViewStartedTracking(this);
}

void CThumbImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_Tracking || !m_IsCanMove || !parentWidget())
        return;
    const double t = now();
    // A move that comes too soon is dropped, not queued; the next one past the interval catches up
    // because it uses the pointer's current position. A last time of 0 means no move has been
    // handled yet.
    if (m_LastMoveTime > 0 && t - m_LastMoveTime < kMoveInterval)
        return;
    m_LastMoveTime = t;
    // The frame is in the parent's coordinates, and the picture itself moves under the pointer, so
    // the position is mapped from the screen to the parent.
    const QPointF touch = parentWidget()->mapFromGlobal(event->globalPosition());
    setFrame(QRectF(touch - QPointF(32, 32), m_Frame.size()));
    if (m_Delegate)
        m_Delegate->thumbImageViewMoved(this);
}

void CThumbImageView::mouseReleaseEvent(QMouseEvent* event)
{
    // Only tracking is tested, not m_IsCanMove, so a drag that was made immovable halfway still
    // ends and goes home.
    if (event->button() != Qt::LeftButton || !m_Tracking)
        return;
    m_Tracking = false;
    m_IsShowBig = false;
    const QPointF c = m_Frame.center();
    setFrame(QRectF(c - QPointF(m_NormalSize.width() / 2, m_NormalSize.height() / 2), m_NormalSize));
    // The home takes the normal size too, otherwise the animation would end at whatever size the
    // page last passed to setHome.
    m_Home.setSize(m_NormalSize);
    goHome();
}

void CThumbImageView::moveEvent(QMoveEvent* event)
{
    platform::ImageView::moveEvent(event);
    placeParts();
}

void CThumbImageView::resizeEvent(QResizeEvent* event)
{
    platform::ImageView::resizeEvent(event);
    placeParts();
}

void CThumbImageView::showEvent(QShowEvent* event)
{
    platform::ImageView::showEvent(event);
    // Siblings do not follow this widget's visibility by themselves, so they are shown and hidden
    // by hand. hideEvent leaves m_ButtonHidden alone, which lets the badge return in its former
    // state.
    if (m_Caption)
        m_Caption->show();
    if (m_Close)
        m_Close->setVisible(!m_ButtonHidden);
}

void CThumbImageView::hideEvent(QHideEvent* event)
{
    platform::ImageView::hideEvent(event);
    if (m_Caption)
        m_Caption->hide();
    if (m_Close)
        m_Close->hide();
}
