/*
 * Keeps a stack of child controllers and shows the last living one in a content widget below a
 * navigation bar. A push or pop changes the stack first, then hands the new items to the bar, then
 * slides the two views; the animation's end callback hides the covered or popped view and closes
 * the appearance transitions. While m_Animating is set, pops are refused and layoutStack() leaves
 * the top view alone. Before the view is loaded only the stack changes, and loadView() catches up
 * later.
 */
#include "platform/widgets/NavigationController.h"

#include "platform/widgets/Animation.h"
#include "platform/widgets/NavigationBar.h"

#include <QWidget>

namespace platform {

NavigationController::NavigationController(ViewController* root, QObject* parent) : ViewController(QString(), parent)
{
    if (root) {
        addChildViewController(root);
        m_Stack << QPointer<ViewController>(root);
    }
}

void NavigationController::loadView()
{
    auto* v = new QWidget;
    m_Content = new QWidget(v);
    m_Bar = new NavigationBar(v);
    // Set before syncBar(), because the bar shows its back button only if an action exists when it
    // rebuilds.
    m_Bar->setBackAction([this] { popViewControllerAnimated(true); });
    setView(v);
    for (auto& c : m_Stack) {
        if (c && c != m_Stack.last()) {
            c->view()->setParent(m_Content);
            c->view()->hide();
        }
    }
    if (ViewController* top = topViewController()) {
        top->view()->setParent(m_Content);
        top->view()->show();
    }
    syncBar();
}

QWidget* NavigationController::contentView()
{
    // m_Content is created in loadView(), so the view is requested before the member is read.
    view();
    return m_Content;
}

NavigationBar* NavigationController::navigationBar()
{
    view();
    return m_Bar;
}

// The second argument is ignored: the bar appears or disappears at once and the content takes over
// or gives up its room.
void NavigationController::setNavigationBarHidden(bool hidden, bool)
{
    m_BarHidden = hidden;
    if (m_Bar)
        m_Bar->setVisible(!hidden);
    layoutStack();
}

QList<ViewController*> NavigationController::viewControllers() const
{
    QList<ViewController*> out;
    for (const auto& c : m_Stack) {
        if (c)
            out << c.data();
    }
    return out;
}

ViewController* NavigationController::topViewController() const
{
    const auto list = viewControllers();
    return list.isEmpty() ? nullptr : list.last();
}

// Covered controllers are left out; a push or pop sends their transitions itself.
QList<ViewController*> NavigationController::appearanceChildren() const
{
    ViewController* top = topViewController();
    return top ? QList<ViewController*>{top} : QList<ViewController*>{};
}

void NavigationController::viewWillLayoutSubviews()
{
    layoutStack();
}

void NavigationController::layoutStack()
{
    if (!isViewLoaded() || !m_Bar)
        return;
    QWidget* v = view();
    // For a view 600 high the content starts at 44 with height 556, or fills all 600 when the bar
    // is hidden. The qMax covers a view lower than the bar.
    const int barH = m_BarHidden ? 0 : NavigationBar::kHeight;
    m_Bar->setGeometry(0, 0, v->width(), NavigationBar::kHeight);
    m_Bar->setVisible(!m_BarHidden);
    m_Content->setGeometry(0, barH, v->width(), qMax(0, v->height() - barH));
    // During a slide the animation sets the top view's position; laying it out here would make it
    // jump to its end place.
    if (!m_Animating) {
        if (ViewController* top = topViewController())
            top->view()->setGeometry(m_Content->rect());
    }
}

void NavigationController::syncBar()
{
    // Without a loaded view there is no bar yet; loadView() syncs it once it exists.
    if (!m_Bar)
        return;
    QList<NavigationItem*> items;
    for (ViewController* c : viewControllers())
        items << c->navigationItem();
    m_Bar->setItems(items);
}

void NavigationController::pushViewController(ViewController* controller, bool animated)
{
    if (!controller || m_Stack.contains(QPointer<ViewController>(controller)))
        return;
    // Read before the append, after which the new controller would be the top.
    ViewController* from = topViewController();
    addChildViewController(controller);
    m_Stack << QPointer<ViewController>(controller);
    if (!isViewLoaded()) {
        syncBar();
        return;
    }
    QWidget* toView = controller->view();
    toView->setParent(m_Content);
    const QRect r = m_Content->rect();
    // Kept for the end callback, so each begun transition is ended even if the controller leaves
    // the screen during the slide.
    const bool onScreen = isOnScreen();
    if (from && onScreen)
        from->beginAppearanceTransition(false, animated);
    if (onScreen)
        controller->beginAppearanceTransition(true, animated);
    toView->setGeometry(animated ? r.translated(r.width(), 0) : r);
    toView->show();
    toView->raise();
    // Lays out the incoming view before it starts to move, rather than in the middle of the slide.
    controller->layoutIfNeeded();
    syncBar();
    QPointer<ViewController> pfrom(from), pto(controller);
    QPointer<NavigationController> self(this);
    m_Animating = animated;
    // The new view covers the full width while the old one moves 30 percent. At width 320 and t =
    // 0.5 they stand at 160 and -48, and they end at 0 and -96. Weak pointers let either
    // controller vanish on the way.
    Animation::animate(
        this, animated ? 0.3 : 0,
        [pfrom, pto, r](qreal t) {
            if (pto)
                pto->view()->setGeometry(r.translated(int(r.width() * (1 - t)), 0));
            if (pfrom)
                pfrom->view()->setGeometry(r.translated(int(-r.width() * 0.3 * t), 0));
        },
        [self, pfrom, pto, r, onScreen](bool) {
            if (!self)
                return;
            self->m_Animating = false;
            if (pfrom) {
                pfrom->view()->hide();
                // The slide left the covered view shifted to the left, so its frame is restored
                // while it is hidden.
                pfrom->view()->setGeometry(r);
                if (onScreen)
                    pfrom->endAppearanceTransition();
            }
            if (pto && onScreen)
                pto->endAppearanceTransition();
        });
}

// Returns null for the last remaining controller or during a slide. The returned controller may
// already be due for deletion, or become so when the slide ends, so callers should not keep the
// plain pointer.
ViewController* NavigationController::popViewControllerAnimated(bool animated)
{
    if (m_Stack.size() < 2 || m_Animating)
        return nullptr;
    ViewController* popped = topViewController();
    m_Stack.removeLast();
    ViewController* revealed = topViewController();
    if (!isViewLoaded()) {
        syncBar();
        finishPop(popped);
        return popped;
    }
    const QRect r = m_Content->rect();
    const bool onScreen = isOnScreen();
    // Stays set from before the transition begins until after it ends.
    popped->setMovingFromParent(true);
    if (onScreen) {
        popped->beginAppearanceTransition(false, animated);
        revealed->beginAppearanceTransition(true, animated);
    }
    revealed->view()->setParent(m_Content);
    revealed->view()->setGeometry(animated ? r.translated(int(-r.width() * 0.3), 0) : r);
    revealed->view()->show();
    // stackUnder() needs both views in the same parent, hence the setParent() above. The revealed
    // view lies beneath the one sliding away.
    revealed->view()->stackUnder(popped->view());
    revealed->layoutIfNeeded();
    syncBar();
    QPointer<ViewController> ppopped(popped), prev(revealed);
    QPointer<NavigationController> self(this);
    m_Animating = animated;
    Animation::animate(
        this, animated ? 0.3 : 0,
        [ppopped, prev, r](qreal t) {
            if (ppopped)
                ppopped->view()->setGeometry(r.translated(int(r.width() * t), 0));
            if (prev)
                prev->view()->setGeometry(r.translated(int(-r.width() * 0.3 * (1 - t)), 0));
        },
        [self, ppopped, prev, r, onScreen](bool) {
            if (!self)
                return;
            self->m_Animating = false;
            if (prev) {
                prev->view()->setGeometry(r);
                if (onScreen)
                    prev->endAppearanceTransition();
            }
            if (ppopped) {
                ppopped->view()->hide();
                if (onScreen)
                    ppopped->endAppearanceTransition();
                ppopped->setMovingFromParent(false);
                // Comes last, because it detaches the controller and may schedule its deletion.
                self->finishPop(ppopped);
            }
        });
    return popped;
}

void NavigationController::popToRootViewControllerAnimated(bool animated)
{
    // Removes the controllers between root and top without any transition, then pops the top. With
    // root, A, B, C it takes out B, then A, and C slides away to show root directly.
    while (m_Stack.size() > 2) {
        ViewController* vc = m_Stack.takeAt(m_Stack.size() - 2);
        if (vc)
            finishPop(vc);
    }
    popViewControllerAnimated(animated);
}

void NavigationController::finishPop(ViewController* popped)
{
    if (!popped)
        return;
    popped->removeFromParentViewController();
    // Only a controller owned by this one is deleted. Clearing the parent first ends that
    // ownership, and deleteLater() keeps the object valid for code still running with the popped
    // pointer.
    if (popped->parent() == this) {
        popped->setParent(nullptr);
        popped->deleteLater();
    }
}

} // namespace platform
