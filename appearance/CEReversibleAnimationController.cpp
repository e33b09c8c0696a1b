#include "appearance/CEReversibleAnimationController.h"

#include "appearance/CEffectScreenHooks.h"
#include "appearance/CSkinManager.h"
#include "platform/widgets/ViewController.h"
#include "platform/widgets/TabBarController.h"

#include <QCoreApplication>
#include <QLayout>
#include <QPainter>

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
    }
    // Swallows touches while the effect runs.
    void mousePressEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}
};

QImage snapshot(QWidget* view, const QSize& size)
{
    if (!view)
        return {};
    if (view->size() != size)
        view->resize(size);
    if (view->layout())
        view->layout()->activate();
    QCoreApplication::sendPostedEvents(view, QEvent::LayoutRequest);
    return view->grab(QRect(QPoint(0, 0), size)).toImage();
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
                                                        std::function<void(const QImage&)> prepare)
{
    QWidget* container = ctx->containerView();
    const QRect area = container ? container->rect() : QRect();
    const QRect beginFrame = fromView ? fromView->geometry() : area;
    if (toView) {
        toView->setGeometry(area);
        toView->show();
    }
    const QImage fromImage = snapshot(fromView, area.size());
    const QImage toImage = snapshot(toView, area.size());
    if (prepare)
        prepare(fromImage);
    QPointer<EffectOverlay> overlay = new EffectOverlay(container);
    overlay->setGeometry(area);
    overlay->draw = [frame, fromImage, toImage](QPainter& p, const QRectF& r, qreal t) {
        frame(p, r, t, fromImage, toImage);
    };
    overlay->show();
    overlay->raise();
    QPointer<QWidget> pfrom(fromView), pto(toView);
    QPointer<platform::ViewController> pfromVC(fromVC);
    platform::TransitionContext* context = ctx;
    ctx->animate(
        m_Duration,
        [overlay](qreal t) {
            if (overlay) {
                overlay->progress = t;
                overlay->update();
            }
        },
        [this, overlay, pfrom, pto, pfromVC, beginFrame, area, context](bool) {
            // Hidden at once: the deletion waits for the event loop, and
            // until then the layer would cover the screen with its last frame.
            if (overlay) {
                overlay->hide();
                overlay->deleteLater();
            }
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
