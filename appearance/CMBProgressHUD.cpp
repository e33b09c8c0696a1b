/*
 * Runs an overlay from creation to removal. The class methods build one as a child of a view and
 * show it; hide() fades it out, and finishHide() then stops the spinner and, if the flag is set,
 * deletes the overlay. Mode and label text together decide the box's size in boxRect(), which both
 * painting and partial repaints rely on. m_Hiding marks a fade-out under way, so that it is
 * neither started twice nor picked again by hideHUDForView().
 */
#include "appearance/CMBProgressHUD.h"

#include "foundation/ui/CFunction.h"
#include "platform/widgets/Animation.h"
#include "platform/core/MainThread.h"
#include "platform/widgets/ViewController.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

CMBProgressHUD::CMBProgressHUD(QWidget* view) : QWidget(view)
{
    setObjectName(QStringLiteral("CMBProgressHUD"));
    if (view) {
        setGeometry(view->rect());
        // No layout manages the overlay, so it watches its parent for resizes and copies the new
        // size in eventFilter().
        view->installEventFilter(this);
    }
    m_Spinner = new QVariantAnimation(this);
    m_Spinner->setStartValue(0.0);
    m_Spinner->setEndValue(360.0);
    m_Spinner->setDuration(1000);
    m_Spinner->setLoopCount(-1);
    connect(m_Spinner, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // The spinner moves in steps of 30 degrees: a frame that would draw
        // the same step paints nothing.
        const int step = int(m_Spin / 30);
        // The old step has to be taken before m_Spin is overwritten. Going from 29 to 31 changes
        // step 0 to 1 and repaints; going from 31 to 45 stays in step 1.
        m_Spin = v.toReal();
        if (int(m_Spin / 30) != step)
            updateBox();
    });
}

CMBProgressHUD::~CMBProgressHUD() = default;

bool CMBProgressHUD::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void CMBProgressHUD::setMode(int mode)
{
    m_Mode = mode;
    // A hidden overlay does not run the spinner; show() starts it later if the mode still asks for
    // it.
    if (mode == Indeterminate && isVisible() && platform::Animation::enabled())
        m_Spinner->start();
    else
        m_Spinner->stop();
    update();
}

void CMBProgressHUD::setLabelText(const QString& text)
{
    m_LabelText = text;
    update();
}

void CMBProgressHUD::setProgress(float p)
{
    // The ring is drawn in 1/16 degrees: a report that would draw the same
    // ring paints nothing, and another repaints the box alone (the dimmed
    // window behind it stays as it is).
    const int before = int(360 * 16 * qBound(0.0f, m_Progress, 1.0f));
    // The value is stored as given and clamped just for drawing: 1.2 draws a full ring. From 0.5
    // to 0.5001 both sides come to 2880, so nothing is repainted.
    m_Progress = p;
    if (int(360 * 16 * qBound(0.0f, m_Progress, 1.0f)) != before)
        updateBox();
}

void CMBProgressHUD::updateBox()
{
    // Rounding outwards plus one pixel on each side covers the antialiased edge of the box.
    update(boxRect().toAlignedRect().adjusted(-1, -1, 1, 1));
}

void CMBProgressHUD::setCustomView(QWidget* view)
{
    // The overlay owns its custom view: a replaced one is deleted, while setting the same one
    // again must not delete it. The view stays hidden and serves as a held object, not as
    // something drawn.
    if (m_CustomView && m_CustomView != view)
        m_CustomView->deleteLater();
    m_CustomView = view;
    if (view) {
        view->setParent(this);
        view->hide();
    }
    update();
}

void CMBProgressHUD::show(bool animated)
{
    m_Hiding = false;
    QWidget::show();
    raise();
    if (m_Mode == Indeterminate && platform::Animation::enabled())
        m_Spinner->start();
    // The guarded pointer turns null when the overlay is destroyed, so a late animation step does
    // nothing.
    QPointer<CMBProgressHUD> self(this);
    platform::Animation::animate(this, animated ? 0.2 : 0, [self](qreal t) {
        if (self) {
            self->m_Opacity = t;
            self->update();
        }
    });
}

void CMBProgressHUD::hide(bool animated)
{
    // A second call during the fade is ignored, or the opacity would jump back to 1 and fade
    // again.
    if (m_Hiding)
        return;
    m_Hiding = true;
    QPointer<CMBProgressHUD> self(this);
    platform::Animation::animate(
        this, animated ? 0.2 : 0,
        [self](qreal t) {
            if (self) {
                self->m_Opacity = 1 - t;
                self->update();
            }
        },
        [self](bool) {
            if (self)
                self->finishHide();
        });
}

double CMBProgressHUD::readingSeconds(const QString& text)
{
    // 10 characters give 1.6 and are raised to 2 seconds, 50 give 4, and 200 give 13 and are cut
    // to 8.
    return qBound(2.0, 1.0 + 0.06 * double(text.size()), 8.0);
}

void CMBProgressHUD::hide(bool animated, double afterDelay)
{
    m_HideDelay = afterDelay;
    // Both calls must use the same key: a new delay replaces the pending one, so an earlier,
    // shorter delay cannot end the notice too soon.
    platform::MainThread::cancelDelayed(this, QStringLiteral("hide"));
    platform::MainThread::after(this, int(afterDelay * 1000), [this, animated] { hide(animated); },
                                QStringLiteral("hide"));
}

void CMBProgressHUD::finishHide()
{
    m_Spinner->stop();
    QWidget::hide();
    if (m_RemoveFromSuperViewOnHide) {
        // Leaving the parent at once keeps hideHUDForView() from finding an overlay that is only
        // waiting for its deletion. Pointers held by callers are invalid once the deferred
        // deletion has run.
        setParent(nullptr);
        deleteLater();
    }
}

void CMBProgressHUD::addTheTapGesture()
{
    m_Tappable = true;
}

void CMBProgressHUD::tapPiece()
{
    platform::MainThread::cancelDelayed(this);
    hide(false);
}

void CMBProgressHUD::mouseReleaseEvent(QMouseEvent* event)
{
    // The whole overlay takes the tap, not just the box; a release outside it does not count.
    if (m_Tappable && rect().contains(event->position().toPoint()))
        tapPiece();
}

// Measures the text with the same font that paintEvent() sets; if the two differ, the text no
// longer fits. A spinner without text gives 100 x 80. With a text 20 high the height is 60 + 36 +
// 20 = 116, and the text alone gives 48.
QRectF CMBProgressHUD::boxRect() const
{
    QFont f = font();
    f.setPixelSize(16);
    f.setBold(true);
    QFontMetricsF fm(f);
    const qreal maxText = qMax<qreal>(80, width() - 80);
    const QRectF text = m_LabelText.isEmpty()
        ? QRectF()
        : fm.boundingRect(QRectF(0, 0, maxText, 1000), Qt::TextWordWrap | Qt::AlignCenter, m_LabelText);
    const bool indicator = m_Mode == Indeterminate || m_Mode == Determinate;
    qreal w = qMax<qreal>(indicator ? 100 : 0, text.width() + 40);
    qreal h = (indicator ? 60 : 0) + (text.isEmpty() ? 0 : text.height() + (indicator ? 16 : 28)) + (indicator ? 20 : 0);
    // With neither indicator nor text the box is 40 x 40, the width coming from the text margins.
    if (!indicator && text.isEmpty())
        h = 40;
    // Leaves at least 10 on each side in a narrow view.
    w = qMin(w, qreal(width()) - 20);
    return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
}

void CMBProgressHUD::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_Opacity);
    if (m_DimBackground)
        p.fillRect(rect(), QColor(0, 0, 0, 80));
    const QRectF box = boxRect();
    QPainterPath path;
    path.addRoundedRect(box, 10, 10);
    // Opaque: the texts under the box would show through its own.
    p.fillPath(path, QColor(30, 30, 32));
    const bool indicator = m_Mode == Indeterminate || m_Mode == Determinate;
    qreal y = box.top() + 20;
    if (indicator) {
        const QRectF ring(box.center().x() - 18, y + 4, 36, 36);
        if (m_Mode == Indeterminate) {
            for (int i = 0; i < 12; ++i) {
                p.save();
                p.translate(ring.center());
                // The spokes' alpha rises from 40 to 238, and the whole pattern turns by full
                // steps: an m_Spin of 95 turns it by 90 degrees.
                p.rotate(i * 30 + int(m_Spin / 30) * 30);
                p.setPen(QPen(QColor(255, 255, 255, 40 + i * 18), 3, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(QPointF(0, -10), QPointF(0, -17));
                p.restore();
            }
        } else {
            p.setPen(QPen(QColor(255, 255, 255, 70), 3));
            p.drawEllipse(ring);
            p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
            // Starts at twelve o'clock, and the negative span runs clockwise: 0.25 spans -1440.
            // The rounding must match setProgress(), which skips repaints on the strength of it.
            p.drawArc(ring, 90 * 16, -int(360 * 16 * qBound(0.0f, m_Progress, 1.0f)));
        }
        y += 60;
    }
    if (!m_LabelText.isEmpty()) {
        QFont f = font();
        f.setPixelSize(16);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        // Under an indicator the text starts 80 below the box's top and ends 12 above its bottom.
        // For a text 20 high in a box of 116 that leaves 24.
        const QRectF tr(box.left() + 20, indicator ? y : box.top(), box.width() - 40,
                        indicator ? box.bottom() - y - 12 : box.height());
        p.drawText(tr, Qt::AlignCenter | Qt::TextWordWrap, m_LabelText);
    }
}

// ---- class methods -----------------------------------------------------------

CMBProgressHUD* CMBProgressHUD::showHUDAddedTo(QWidget* view, bool animated)
{
    if (!view)
        return nullptr;
    auto* hud = new CMBProgressHUD(view);
    hud->m_DimBackground = true;
    hud->show(animated);
    return hud;
}

CMBProgressHUD* CMBProgressHUD::showHUDAddedTo(QWidget* view, bool animated, const QString& text)
{
    CMBProgressHUD* hud = showHUDAddedTo(view, animated);
    if (hud)
        hud->setLabelText(text);
    return hud;
}

CMBProgressHUD* CMBProgressHUD::showProcessHUDAddedTo(QWidget* view, bool animated, const QString& text)
{
    CMBProgressHUD* hud = showHUDAddedTo(view, animated, text);
    if (hud) {
        // show() has already started the spinner in the default mode; changing the mode stops it.
        hud->setMode(Determinate);
        hud->setProgress(0);
    }
    return hud;
}

bool CMBProgressHUD::hideHUDForView(QWidget* view, bool animated)
{
    if (!view)
        return false;
    CMBProgressHUD* last = nullptr;
    // raise() moves a widget to the end of its parent's children, so the last match is the topmost
    // overlay. Those already fading are skipped, so repeated calls take down one after another.
    for (QObject* child : view->children()) {
        if (auto* hud = qobject_cast<CMBProgressHUD*>(child)) {
            if (!hud->m_Hiding)
                last = hud;
        }
    }
    if (!last)
        return false;
    last->m_RemoveFromSuperViewOnHide = true;
    last->hide(animated);
    return true;
}

QWidget* CMBProgressHUD::keyboradView()
{
    return nullptr;
}

CMBProgressHUD* CMBProgressHUD::showHUDAddedTo(QWidget* view, bool animated, double seconds, const QString& text)
{
    QWidget* host = keyboradView();
    if (!host)
        host = view;
    CMBProgressHUD* hud = showHUDAddedTo(host, animated, text);
    // The given time is a minimum: 1 second with 50 characters becomes 4, while 10 seconds stay 10
    // because the reading time ends at 8. An empty text keeps the time as given.
    if (hud)
        hud->hide(animated, text.isEmpty() ? seconds : qMax(seconds, readingSeconds(text)));
    return hud;
}

CMBProgressHUD* CMBProgressHUD::showHudAutoHideWithText(const QString& text, double time)
{
    platform::ViewController* top = CFunction::getNeedUseViewController();
    if (!top)
        return nullptr;
    CMBProgressHUD* hud = showHUDAddedTo(top->view(), true, time, text);
    if (!hud)
        return nullptr;
    hud->setCustomView(new QWidget);
    // This mode has no indicator, so the box shrinks to the text and the spinner started by show()
    // stops.
    hud->setMode(CustomView);
    hud->addTheTapGesture();
    return hud;
}

CMBProgressHUD* CMBProgressHUD::showHudAutoHideWithText(const QString& text)
{
    return showHudAutoHideWithText(text, 1.0);
}

CMBProgressHUD* CMBProgressHUD::showHudAutoHideWithText2s(const QString& text)
{
    return showHudAutoHideWithText(text, 2.0);
}

CMBProgressHUD* CMBProgressHUD::showHudAutoHideWithText3s(const QString& text)
{
    return showHudAutoHideWithText(text, 3.0);
}

CMBProgressHUD* CMBProgressHUD::showHudAutoHideWithText10s(const QString& text)
{
    return showHudAutoHideWithText(text, 10.0);
}
