/*
 * Shows one child controller at a time above a tab bar and tells children when they appear and
 * disappear. A tap goes through tapTab, which asks the delegate, to setSelectedIndex, which swaps
 * the views at once or starts the delegate's animated transition. setViewControllers replaces the
 * children and keeps the selected one if it is still there. While a transition runs,
 * m_InTransition turns further switches away and leaves the moving views' frames alone.
 */
#include "platform/widgets/TabBarController.h"

#include "platform/widgets/TabBar.h"
#include "platform/widgets/Transition.h"

#include <QWidget>

namespace platform {

TabBarController::TabBarController(const QString& nibName, QObject* parent) : ViewController(nibName, parent) {}

void TabBarController::loadView()
{
    auto* v = new QWidget;
    m_Content = new QWidget(v);
    m_Content->setObjectName(QStringLiteral("TabBarContent"));
    m_TabBar = new TabBar(v);
    connect(m_TabBar, &TabBar::itemTapped, this, &TabBarController::tapTab);
    setView(v);
}

TabBar* TabBarController::tabBar()
{
    // The bar is made in loadView and is null until that has run, so the view is asked for first.
    view();
    return m_TabBar;
}

QWidget* TabBarController::contentView()
{
    view();
    return m_Content;
}

void TabBarController::viewWillLayoutSubviews()
{
    layoutChildren();
}

void TabBarController::layoutChildren()
{
    if (!isViewLoaded())
        return;
    QWidget* v = view();
    const int bh = TabBar::barHeight();
    m_TabBar->setGeometry(0, v->height() - bh, v->width(), bh);
    m_Content->setGeometry(0, 0, v->width(), qMax(0, v->height() - bh));
    // During a transition the child frames belong to the animation; a layout pass must not pull
    // them back.
    if (!m_InTransition) {
        if (ViewController* sel = selectedViewController())
            sel->view()->setGeometry(m_Content->rect());
    }
}

QList<ViewController*> TabBarController::viewControllers() const
{
    QList<ViewController*> out;
    for (const auto& c : m_Controllers) {
        if (c)
            out << c.data();
    }
    return out;
}

ViewController* TabBarController::selectedViewController() const
{
    const QList<ViewController*> list = viewControllers();
    return m_Selected >= 0 && m_Selected < list.size() ? list[m_Selected] : nullptr;
}

QList<ViewController*> TabBarController::appearanceChildren() const
{
    ViewController* sel = selectedViewController();
    return sel ? QList<ViewController*>{sel} : QList<ViewController*>{};
}

void TabBarController::showChild(ViewController* vc)
{
    QWidget* v = vc->view();
    // Setting a parent hides a widget, so it is done only when needed, and show comes last.
    if (v->parentWidget() != m_Content)
        v->setParent(m_Content);
    v->setGeometry(m_Content->rect());
    v->show();
}

void TabBarController::setViewControllers(const QList<ViewController*>& controllers)
{
    view();
    // Remembered before the list is cleared, because the lookup goes through m_Controllers.
    ViewController* oldSel = selectedViewController();
    const bool onScreen = isOnScreen();
    for (ViewController* old : viewControllers()) {
        if (!controllers.contains(old)) {
            if (old->isViewLoaded())
                old->view()->hide();
        }
    }
    m_Controllers.clear();
    QList<TabBarItem*> items;
    for (ViewController* c : controllers) {
        if (!c)
            continue;
        if (c->parentViewController() != this)
            addChildViewController(c);
        m_Controllers << QPointer<ViewController>(c);
        items << c->tabBarItem();
    }
    m_TabBar->setItems(items);
    // The selected child is kept wherever it moved to: with A, B, C and B selected, a new list C,
    // B keeps B at index 1, and it gets no appearance calls. If it is gone, the first child takes
    // over.
    int sel = oldSel ? controllers.indexOf(oldSel) : -1;
    if (sel < 0)
        sel = controllers.isEmpty() ? -1 : 0;
    ViewController* newSel = sel >= 0 ? controllers[sel] : nullptr;
    if (newSel != oldSel) {
        // The hide falls between the begin and end calls, so the child hears of it before and
        // after. Off screen no calls are made.
        if (oldSel && onScreen)
            oldSel->beginAppearanceTransition(false, false);
        if (oldSel && oldSel->isViewLoaded())
            oldSel->view()->hide();
        if (oldSel && onScreen)
            oldSel->endAppearanceTransition();
    }
    m_Selected = sel;
    m_TabBar->setSelectedIndex(sel);
    for (ViewController* c : viewControllers()) {
        if (c != newSel && c->isViewLoaded())
            c->view()->hide();
    }
    if (newSel) {
        const bool appear = newSel != oldSel && onScreen;
        if (appear)
            newSel->beginAppearanceTransition(true, false);
        showChild(newSel);
        if (appear)
            newSel->endAppearanceTransition();
    }
}

void TabBarController::setSelectedViewController(ViewController* controller)
{
    const int i = viewControllers().indexOf(controller);
    if (i >= 0)
        setSelectedIndex(i);
}

void TabBarController::tapTab(int index)
{
    const QList<ViewController*> list = viewControllers();
    if (index < 0 || index >= list.size())
        return;
    // Only taps ask the delegate; code calling setSelectedIndex is not held back by it. A
    // permitted tap on the current tab changes nothing but is still reported through
    // didSelectViewController.
    if (m_Delegate && !m_Delegate->shouldSelectViewController(this, list[index]))
        return;
    setSelectedIndex(index);
    if (m_Delegate)
        m_Delegate->didSelectViewController(this, list[index]);
}

void TabBarController::setSelectedIndex(int index)
{
    const QList<ViewController*> list = viewControllers();
    if (index < 0 || index >= list.size() || index == m_Selected || m_InTransition)
        return;
    view();
    ViewController* from = selectedViewController();
    ViewController* to = list[index];
    const bool onScreen = isOnScreen();
    AnimatedTransitioning* animator = nullptr;
    // Nobody would see an animation off screen or without a previous child, so the delegate is not
    // asked for one then.
    if (onScreen && from && m_Delegate)
        animator = m_Delegate->animationControllerForTransition(this, from, to);
    if (!animator) {
        if (from && onScreen)
            from->beginAppearanceTransition(false, false);
        if (to && onScreen)
            to->beginAppearanceTransition(true, false);
        showChild(to);
        if (from && from->isViewLoaded())
            from->view()->hide();
        m_Selected = index;
        m_TabBar->setSelectedIndex(index);
        if (from && onScreen)
            from->endAppearanceTransition();
        if (to && onScreen)
            to->endAppearanceTransition();
        return;
    }
    InteractiveTransitioning* interaction = m_Delegate->interactionControllerForAnimationController(this, animator);
    // Set before the new view is shown, so that a layout pass from here on leaves the frames to
    // the animation.
    m_InTransition = true;
    showChild(to);
    // The new view starts beneath the old one, which stays visible until the animation moves it.
    to->view()->stackUnder(from->view());
    from->beginAppearanceTransition(false, true);
    to->beginAppearanceTransition(true, true);
    to->layoutIfNeeded();
    // The completion runs later, when the controller or either child may have been deleted, so it
    // holds guarded pointers and checks them.
    QPointer<ViewController> pfrom(from), pto(to);
    QPointer<TabBarController> self(this);
    auto* ctx = new TransitionContext(m_Content, from, to, true, animator, [self, pfrom, pto, index](bool completed) {
        if (!self)
            return;
        self->m_InTransition = false;
        if (completed) {
            if (pfrom && pfrom->isViewLoaded())
                pfrom->view()->hide();
            if (pto)
                pto->view()->setGeometry(self->m_Content->rect());
            // Until here m_Selected has named the old tab, so a cancelled transition has no index
            // to restore.
            self->m_Selected = index;
            self->m_TabBar->setSelectedIndex(index);
            if (pfrom)
                pfrom->endAppearanceTransition();
            if (pto)
                pto->endAppearanceTransition();
        } else {
            if (pto && pto->isViewLoaded())
                pto->view()->hide();
            if (pfrom) {
                pfrom->view()->setGeometry(self->m_Content->rect());
                pfrom->view()->show();
            }
            if (pto) {
                // Both children were told at the start that the switch had begun. After a cancel
                // the new one is told it disappears and the old one that it appears, so each ends
                // in the state it had before.
                pto->beginAppearanceTransition(false, false);
                pto->endAppearanceTransition();
            }
            if (pfrom) {
                pfrom->beginAppearanceTransition(true, false);
                pfrom->endAppearanceTransition();
            }
        }
    });
    // Tabs swap in place, so each of the four frames is the whole content area.
    ctx->setFrames(m_Content->rect(), m_Content->rect(), m_Content->rect(), m_Content->rect());
    ctx->start(interaction);
}

} // namespace platform
