/*
 * Drops faint icons down a skinned background. A repeating one-second timer adds each icon as a
 * child widget, and an animation carries it from above the top edge to below the screen, then
 * deletes it. The timer pointer doubles as the running flag, so starting or closing twice does
 * nothing. A setting turned off takes effect at the next tick, which stops the timer; after it is
 * turned on again, startTimer has to be called.
 */
#include "appearance/CBackView.h"

#include "appearance/CImageManager.h"
#include "foundation/engine/CGlobals.h"
#include "platform/widgets/Animation.h"
#include "platform/core/Device.h"
#include "platform/core/ImageRendering.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>

namespace {

// One falling icon, drawn faintly.
class FallingIcon : public QWidget {
public:
    FallingIcon(const QImage& image, QWidget* parent) : QWidget(parent), m_Image(image)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("FallingIcon"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setOpacity(0.25);
        p.drawImage(QRectF(rect()), m_Image);
    }

private:
    QImage m_Image;
};

} // namespace

CBackView::CBackView(QWidget* parent) : CBackView(parent, true) {}

CBackView::CBackView(QWidget* parent, bool mayShowAnimation) : CBaseView(parent), m_MayShowAnimation(mayShowAnimation)
{
    setObjectName(QStringLiteral("CBackView"));
    startTimer();
}

CBackView::~CBackView()
{
    closeTimer();
}

bool CBackView::isShowAnimation() const
{
    return m_MayShowAnimation && CGlobals::getGlobals()->getShowBackAnimation();
}

void CBackView::startTimer()
{
    if (!isShowAnimation() || m_Timer)
        return;
    m_Timer = new QTimer(this);
    m_Timer->setInterval(1000);
    connect(m_Timer, &QTimer::timeout, this, &CBackView::onTimer);
    m_Timer->start();
}

void CBackView::closeTimer()
{
    if (!m_Timer)
        return;
    m_Timer->stop();
    // onTimer can get here from the timer's own signal, so the timer must outlive this call;
    // deleteLater puts off its end until control is back in the event loop.
    m_Timer->deleteLater();
    m_Timer = nullptr;
}

QList<QWidget*> CBackView::fallingIcons() const
{
    return findChildren<QWidget*>(QStringLiteral("FallingIcon"), Qt::FindDirectChildrenOnly);
}

void CBackView::onTimer()
{
    const QImage icon = CImageManager::getOrCreatePubImage(CGlobals::getGlobals()->getBackEffectIcon(), false);
    if (!isShowAnimation() || icon.isNull()) {
        closeTimer();
        return;
    }
    const QSize screen = platform::Device::screenSize();
    const int W = qMax(1, screen.width());
    const int H = screen.height();
    auto* rng = QRandomGenerator::global();
    const int startX = int(rng->bounded(quint32(W)));
    const int endX = int(rng->bounded(quint32(W)));
    // The draw is 0 to 98, so both factors lie between about 1.01 and 2. A draw of 1 gives 1.5,
    // which makes an icon int(37.5) = 37 pixels wide.
    const qreal s1 = 1 + 1.0 / (1 + rng->bounded(99));
    const qreal s2 = 1 + 1.0 / (1 + rng->bounded(99));
    const int side = int(25 * s1);
    auto* v = new FallingIcon(icon, this);
    // An icon is at most 50 pixels high, so at y -100 it starts wholly out of sight.
    v->setGeometry(startX, -100, side, side);
    v->show();
    // A background: under every child of the screen, the page's content.
    v->lower();
    // The icon is a child of this view and can be destroyed with it in mid-fall; the guarded
    // pointer then turns null and both callbacks do nothing.
    QPointer<QWidget> pv(v);
    const QPoint from(startX, -100), to(endX, H + 20);
    platform::Animation::animate(
        v, 9 * s2,
        [pv, from, to](qreal t) {
            if (pv)
                pv->move(from + (to - from) * t);
        },
        [pv](bool) {
            if (pv)
                pv->deleteLater();
        },
        QEasingCurve::Linear);
}
