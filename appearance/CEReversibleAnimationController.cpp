#include "appearance/CEReversibleAnimationController.h"

#include "appearance/CEffectScreenHooks.h"
#include "appearance/CSkinManager.h"
#include "platform/widgets/ViewController.h"
#include "platform/widgets/TabBarController.h"

#include <QCoreApplication>
#include <QLayout>
#include <QPainter>
#include <QRegion>
#include <QTimer>

#include <cstring>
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
    // Whether the frame on screen holds the new screen as it is now.
    std::function<bool()> showsNewScreen;
    bool newScreenShown = false;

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
        newScreenShown = showsNewScreen && showsNewScreen();
    }
    // Swallows touches while the effect runs.
    void mousePressEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}
};

// Two pictures' memory reused from one transition to the next: a fresh
// picture of the whole screen costs more in its first touch of memory than in
// its paint. A snapshot is a view of a slot's top-left corner; the slot is
// lent to one effect at a time.
struct Slot {
    QImage memory;
    bool lent = false;
};
Slot g_Slots[2];
constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;

// Gives a slot back when the effect that took it lets go of its picture.
class SlotLease {
public:
    SlotLease() = default;
    SlotLease(const SlotLease&) = delete;
    SlotLease& operator=(const SlotLease&) = delete;
    ~SlotLease() { release(); }
    void take(int slot)
    {
        release();
        m_Slot = slot;
        g_Slots[slot].lent = true;
    }
    void release()
    {
        if (m_Slot >= 0)
            g_Slots[m_Slot].lent = false;
        m_Slot = -1;
    }

private:
    int m_Slot = -1;
};

// The running effect's layer, for newScreenShown().
QPointer<EffectOverlay> g_Running;

// Draws `view` as it is now over `picture`, which has its size.
void renderInto(QWidget* view, QImage& picture, const QSize& size)
{
    picture.fill(Qt::transparent);
    view->render(&picture, QPoint(), QRegion(QRect(QPoint(0, 0), size)),
                 QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
}

void layOut(QWidget* view, const QSize& size)
{
    if (view->size() != size)
        view->resize(size);
    if (view->layout())
        view->layout()->activate();
    QCoreApplication::sendPostedEvents(view, QEvent::LayoutRequest);
}

// A picture of `view` at `size`, in `slot`'s memory when the slot is free
// (then `lease` holds it until the picture is dropped).
QImage snapshot(QWidget* view, const QSize& size, int slot, SlotLease& lease)
{
    if (!view || size.isEmpty())
        return {};
    layOut(view, size);
    const qreal dpr = view->devicePixelRatioF();
    const QSize pixels = (QSizeF(size) * dpr).toSize();
    QImage picture;
    Slot& s = g_Slots[slot];
    if (s.lent) {
        // Still held by an earlier effect: this one gets its own.
        picture = QImage(pixels, kFormat);
    } else {
        if (s.memory.width() < pixels.width() || s.memory.height() < pixels.height())
            s.memory = QImage(pixels.expandedTo(s.memory.size()), kFormat);
        picture = QImage(s.memory.bits(), pixels.width(), pixels.height(), s.memory.bytesPerLine(), kFormat);
        lease.take(slot);
    }
    picture.setDevicePixelRatio(dpr);
    renderInto(view, picture, size);
    return picture;
}

// Notes keys that reach `view` while the effect shows a picture of it: the
// picture is taken again, so that what is typed into the screen coming in
// shows in its motion.
class KeysInto : public QObject {
public:
    KeysInto(QWidget* view, std::function<void(const QRect&)> typed, QObject* parent)
        : QObject(parent), m_View(view), m_Typed(std::move(typed))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::KeyPress || type == QEvent::InputMethod) && m_View && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            // What the key changes lies in the widget that takes it.
            if (widget == m_View || m_View->isAncestorOf(widget))
                m_Typed(QRect(widget->mapTo(m_View.data(), QPoint(0, 0)), widget->size()));
        }
        return false;
    }

private:
    QPointer<QWidget> m_View;
    std::function<void(const QRect&)> m_Typed;
};

// Touches the free slots' memory `rows` rows a turn of the event loop, from
// `row` on.
void warmRows(QPointer<QWidget> window, int row)
{
    constexpr int rows = 32;
    bool more = false;
    for (Slot& s : g_Slots) {
        // An effect holds it: it is warm by now.
        if (s.lent || row >= s.memory.height())
            continue;
        const int end = qMin(row + rows, s.memory.height());
        for (int y = row; y < end; ++y)
            std::memset(s.memory.scanLine(y), 0, size_t(s.memory.bytesPerLine()));
        more = more || end < s.memory.height();
    }
    if (more && window)
        QTimer::singleShot(0, window, [window, row] { warmRows(window, row + rows); });
}

} // namespace

void CEReversibleAnimationController::warmSnapshots(QWidget* window)
{
    if (!window)
        return;
    const QSize pixels = (QSizeF(window->size()) * window->devicePixelRatioF()).toSize();
    if (pixels.isEmpty())
        return;
    for (Slot& s : g_Slots) {
        if (!s.lent && (s.memory.width() < pixels.width() || s.memory.height() < pixels.height()))
            s.memory = QImage(pixels.expandedTo(s.memory.size()), kFormat);
    }
    warmRows(window, 0);
}

bool CEReversibleAnimationController::newScreenShown()
{
    return !g_Running || !g_Running->isVisible() || g_Running->newScreenShown;
}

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
        SlotLease fromLease, toLease;
        QPointer<QWidget> toView;
        bool toTaken = false;
        // Keys went into the new screen since its picture was taken, into
        // the widgets in `typedIn`.
        bool toTyped = false;
        QRegion typedIn;
        void takeTo(const QSize& size)
        {
            if (toTaken && !toTyped)
                return;
            if (toTaken && toView && !to.isNull()) {
                // Only the widgets that took the keys are drawn again.
                const QRegion part = typedIn & QRect(QPoint(0, 0), size);
                QPainter clear(&to);
                clear.setCompositionMode(QPainter::CompositionMode_Source);
                for (const QRect& r : part)
                    clear.fillRect(r, Qt::transparent);
                clear.end();
                toView->render(&to, part.boundingRect().topLeft(), part,
                               QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
            } else if (!toTaken) {
                to = snapshot(toView, size, 1, toLease);
            }
            toTaken = true;
            toTyped = false;
            typedIn = QRegion();
        }
        // Drops the pictures before their slots are given back.
        void clear()
        {
            from = QImage();
            to = QImage();
            fromLease.release();
            toLease.release();
            toTaken = true;
        }
        ~Pictures() { clear(); }
    };
    auto pictures = std::make_shared<Pictures>();
    pictures->toView = toView;
    pictures->from = snapshot(fromView, area.size(), 0, pictures->fromLease);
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
    // The new screen is in the frame once the motion draws its picture.
    overlay->showsNewScreen = [overlay, pictures, toNeededAt] {
        return overlay && pictures->toTaken && !pictures->toTyped && !pictures->to.isNull()
            && overlay->progress > toNeededAt;
    };
    if (toView) {
        new KeysInto(toView, [overlay, pictures](const QRect& where) {
            pictures->toTyped = true;
            pictures->typedIn += where;
            if (overlay) {
                overlay->newScreenShown = false;
                overlay->update();
            }
        }, overlay);
    }
    g_Running = overlay;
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
            // Taken again, with what was typed, once the motion shows it.
            if (!pictures->toTaken ? overlay->painted || t >= toNeededAt : pictures->toTyped && t >= toNeededAt)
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
            // The pictures' memory goes back for the next effect.
            pictures->clear();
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
