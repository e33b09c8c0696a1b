#include "appearance/CEReversibleAnimationController.h"

#include "appearance/CEffectScreenHooks.h"
#include "appearance/CSkinManager.h"
#include "platform/widgets/ViewController.h"
#include "platform/widgets/TabBarController.h"

#include <QCoreApplication>
#include <QLayout>
#include <QPainter>

#include <memory>

namespace {

// The layer the snapshot effects draw on, above both screens.
class EffectOverlay : public QWidget {
public:
    explicit EffectOverlay(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    std::function<void(QPainter&, const QRectF&, qreal)> draw;
    qreal progress = 0;
    bool painted = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::Antialiasing);
        // The theme's own background, a shade deeper: no dark flash in a
        // light theme.
        p.fillRect(rect(), CSkinManager::getSkinManager()->backColor().darker(125));
        if (draw)
            draw(p, QRectF(rect()), progress);
        painted = true;
    }
    // Swallows touches while the effect runs.
    void mousePressEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}
};

// Two pictures reused from one transition to the next: a fresh picture of
// the whole screen costs more in its first touch of memory than in its paint.
QImage g_Buffers[2];

QImage snapshot(QWidget* view, const QSize& size, int slot)
{
    if (!view || size.isEmpty())
        return {};
    if (view->size() != size)
        view->resize(size);
    if (view->layout())
        view->layout()->activate();
    QCoreApplication::sendPostedEvents(view, QEvent::LayoutRequest);
    const qreal dpr = view->devicePixelRatioF();
    const QSize pixels = (QSizeF(size) * dpr).toSize();
    QImage& buffer = g_Buffers[slot];
    // Still held by an earlier effect: that one keeps it, this one gets its own.
    if (buffer.size() != pixels || buffer.format() != QImage::Format_ARGB32_Premultiplied || !buffer.isDetached())
        buffer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    buffer.setDevicePixelRatio(dpr);
    buffer.fill(Qt::transparent);
    view->render(&buffer, QPoint(), QRegion(QRect(QPoint(0, 0), size)),
                 QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    return buffer;
}

} // namespace

void CEReversibleAnimationController::animateTransition(platform::TransitionContext* context)
{
    platform::ViewController* fromVC = context->viewControllerForKey(platform::TransitionContext::From);
    platform::ViewController* toVC = context->viewControllerForKey(platform::TransitionContext::To);
    animateTransition(context, fromVC, toVC, fromVC ? fromVC->view() : nullptr, toVC ? toVC->view() : nullptr);
}

void CEReversibleAnimationController::animateTransition(platform::TransitionContext* context,
                                                        platform::ViewController* fromVC, platform::ViewController*,
                                                        QWidget*, QWidget*)
{
    // The base has no motion of its own.
    animationFinishDo(fromVC);
    context->completeTransition(true);
}

void CEReversibleAnimationController::runSnapshotEffect(platform::TransitionContext* ctx,
                                                        platform::ViewController* fromVC, QWidget* fromView,
                                                        QWidget* toView, Frame frame,
                                                        std::function<void(const QImage&)> prepare, qreal toNeededAt)
{
    QWidget* container = ctx->containerView();
    const QRect area = container ? container->rect() : QRect();
    const QRect beginFrame = fromView ? fromView->geometry() : area;
    if (toView) {
        toView->setGeometry(area);
        toView->show();
    }
    struct Pictures {
        QImage from, to;
        QPointer<QWidget> toView;
        bool toTaken = false;
        void takeTo(const QSize& size)
        {
            if (toTaken)
                return;
            toTaken = true;
            to = snapshot(toView, size, 1);
        }
    };
    auto pictures = std::make_shared<Pictures>();
    pictures->toView = toView;
    pictures->from = snapshot(fromView, area.size(), 0);
    // An effect that starts on the old screen alone gets the new one's
    // picture a frame later, so the two paints are not one long stall.
    if (toNeededAt <= 0)
        pictures->takeTo(area.size());
    if (prepare)
        prepare(pictures->from);
    QPointer<EffectOverlay> overlay = new EffectOverlay(container);
    overlay->setGeometry(area);
    overlay->draw = [frame, pictures](QPainter& p, const QRectF& r, qreal t) {
        frame(p, r, t, pictures->from, pictures->to);
    };
    overlay->show();
    overlay->raise();
    QPointer<QWidget> pfrom(fromView), pto(toView);
    QPointer<platform::ViewController> pfromVC(fromVC);
    platform::TransitionContext* context = ctx;
    const QSize size = area.size();
    ctx->animate(
        m_Duration,
        [overlay, pictures, size, toNeededAt](qreal t) {
            if (!overlay)
                return;
            if (overlay->painted || t >= toNeededAt)
                pictures->takeTo(size);
            overlay->progress = t;
            overlay->update();
        },
        [this, overlay, pictures, pfrom, pto, pfromVC, beginFrame, area, context](bool) {
            // Hidden at once: the deletion waits for the event loop, and
            // until then the layer would cover the screen with its last frame.
            if (overlay) {
                overlay->hide();
                overlay->draw = nullptr;
                overlay->deleteLater();
            }
            // The pictures go back for the next effect.
            *pictures = Pictures();
            const bool cancelled = context->transitionWasCancelled();
            if (cancelled) {
                animationCancelDo(pfrom, pfromVC, beginFrame);
            } else {
                if (pto)
                    pto->setGeometry(context->finalFrameForViewController(
                        context->viewControllerForKey(platform::TransitionContext::To)));
                animationFinishDo(pfromVC);
            }
            context->completeTransition(!cancelled);
        });
}

void CEReversibleAnimationController::animationCancelDo(QWidget* fromView, platform::ViewController* fromVC,
                                                        const QRect& beginFrame)
{
    if (fromView)
        fromView->setGeometry(beginFrame);
    if (m_AnimationType == 1 && fromVC) {
        if (auto* hooks = dynamic_cast<CEffectTabBarHooks*>(fromVC->tabBarController()))
            hooks->startTabBarEnable();
    }
}

void CEReversibleAnimationController::animationFinishDo(platform::ViewController* fromVC)
{
    if (m_AnimationType == 1) {
        if (fromVC) {
            if (auto* hooks = dynamic_cast<CEffectTabBarHooks*>(fromVC->tabBarController()))
                hooks->startTabBarEnable();
        }
        return;
    }
    if (!(m_AnimationType == 2 && m_PresentOrDismiss))
        return;
    auto* hooks = dynamic_cast<CEffectScreenHooks*>(fromVC);
    // The page keeps its own record of whether its go-back work ran for this
    // closing, so the shared flag only re-arms here and decides nothing.
    m_IsDoGoBack = true;
    if (hooks) {
        hooks->goBackWorkOnce();
        hooks->disMissEndAnimationDoSomeThing();
    }
}
