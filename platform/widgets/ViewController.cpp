/*
 * Drives a screen through loading its view, appearing, layout, key commands and being shown over
 * other screens in a window. Two sets of links carry the work: parent and child links for
 * containment, and presenter links between top-most ancestors, which form the window's chain.
 * Presenting and dismissing run as steps queued on the Window: a step changes the chain, takes the
 * screens through the begin and end of their appearance and reports back with transitionEnded.
 * Screens, views and shortcuts are held through QPointer, because their Qt parents may delete them
 * first.
 */
#include "platform/widgets/ViewController.h"

#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/TabBar.h"
#include "platform/widgets/TabBarController.h"
#include "platform/widgets/Transition.h"
#include "platform/widgets/Window.h"

#include <QApplication>
#include <QEvent>
#include <QShortcut>
#include <QWidget>

#include <memory>

namespace platform {

namespace {
// Dynamic property in which setView stores the owning screen and from which fromView reads it. The
// stored pointer does not null itself, so it has to be cleared before the screen dies or gives up
// the view.
const char* const kOwnerProperty = "_platform_view_controller";
}

ViewController::ViewController(const QString& nibName, QObject* parent) : QObject(parent), m_NibName(nibName)
{
}

ViewController::~ViewController()
{
    // Both neighbours in the chain are unlinked. The second check keeps a presenter that already
    // shows another screen from losing that link.
    if (m_Presented)
        m_Presented->m_Presenting = nullptr;
    if (m_Presenting && m_Presenting->m_Presented == this)
        m_Presenting->m_Presented = nullptr;
    // Children owned through QObject are destroyed after this body, when m_Children is gone. With
    // the parent link cleared, their destructors skip the removal from that list.
    for (auto& c : m_Children) {
        if (c && c->m_Parent == this)
            c->m_Parent = nullptr;
    }
    if (m_Parent)
        m_Parent->m_Children.removeAll(QPointer<ViewController>(this));
    for (auto& sc : m_Shortcuts)
        delete sc.data();
    m_Shortcuts.clear();
    // The filter and the property go first, so that nothing sent while the widget is being
    // destroyed reaches a half-destroyed screen, and fromView cannot find it.
    if (m_View) {
        m_View->removeEventFilter(this);
        m_View->setProperty(kOwnerProperty, QVariant());
        delete m_View.data();
    }
}

void ViewController::setTitle(const QString& title)
{
    if (title == m_Title)
        return;
    m_Title = title;
    // The navigation item takes the title only while its own is empty, so a title set on the item
    // itself stays. The tab bar item below follows each change.
    if (m_NavigationItem && m_NavigationItem->title().isEmpty())
        m_NavigationItem->setTitle(title);
    if (m_TabBarItem)
        m_TabBarItem->setTitle(title);
    Q_EMIT titleChanged(title);
}

QWidget* ViewController::view()
{
    // The flag stops recursion: a loadView override that calls view() before setView gets null
    // instead of starting a second load. It is cleared before viewDidLoad, which can already use
    // the finished view.
    if (!m_View && !m_LoadingView) {
        m_LoadingView = true;
        loadView();
        if (!m_View)
            setView(new QWidget);
        m_LoadingView = false;
        viewDidLoad();
    }
    return m_View;
}

// Moves the event filter and the owner property from the old widget to the new one. The old widget
// is not deleted here; whoever replaces a view has to deal with it.
void ViewController::setView(QWidget* view)
{
    if (m_View == view)
        return;
    if (m_View) {
        m_View->removeEventFilter(this);
        m_View->setProperty(kOwnerProperty, QVariant());
    }
    m_View = view;
    if (view) {
        view->setProperty(kOwnerProperty, QVariant::fromValue<QObject*>(this));
        view->installEventFilter(this);
        // metaObject() is virtual, so the name is that of the most derived class with Q_OBJECT. A
        // name the widget already has is kept.
        if (view->objectName().isEmpty())
            view->setObjectName(QString::fromLatin1(metaObject()->className()));
    }
}

void ViewController::loadView()
{
    setView(new QWidget);
}

// Climbs the widget parents and stops at the first one marked by setView, so a widget inside a
// child screen's view yields the child, not its container. Null when no ancestor is marked.
ViewController* ViewController::fromView(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(kOwnerProperty);
        if (v.isValid()) {
            if (auto* vc = qobject_cast<ViewController*>(v.value<QObject*>()))
                return vc;
        }
    }
    return nullptr;
}

bool ViewController::eventFilter(QObject* watched, QEvent* event)
{
    // A resize forces a pass even when none was asked for; showing the view runs one only if it is
    // due. The event then goes on to the widget as usual.
    if (watched == m_View) {
        switch (event->type()) {
        case QEvent::Resize:
            runLayoutPass();
            break;
        case QEvent::Show:
            layoutIfNeeded();
            break;
        case QEvent::LayoutRequest:
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ViewController::setNeedsLayout()
{
    m_NeedsLayout = true;
    // Requests within one turn of the event loop share one queued call: three calls in a row lead
    // to one pass. If layoutIfNeeded runs earlier, the queued call finds m_NeedsLayout false and
    // does nothing.
    if (m_LayoutPosted)
        return;
    m_LayoutPosted = true;
    QPointer<ViewController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            self->m_LayoutPosted = false;
            self->layoutIfNeeded();
        },
        Qt::QueuedConnection);
}

void ViewController::layoutIfNeeded()
{
    if (m_NeedsLayout && m_View)
        runLayoutPass();
}

void ViewController::runLayoutPass()
{
    // The callbacks may resize the view, which comes back here through eventFilter; m_InLayout
    // drops that nested pass.
    if (m_InLayout || !m_View)
        return;
    m_InLayout = true;
    // Cleared before the callbacks, so that a setNeedsLayout made inside them survives and leads
    // to another pass on a later turn.
    m_NeedsLayout = false;
    viewWillLayoutSubviews();
    viewDidLayoutSubviews();
    m_InLayout = false;
}

QList<ViewController*> ViewController::childViewControllers() const
{
    QList<ViewController*> out;
    for (const auto& c : m_Children) {
        if (c)
            out << c.data();
    }
    return out;
}

// Picks the children that follow this screen's appearance without loading any view. isHidden is
// asked rather than isVisible, so a child still counts when it is invisible only because an
// ancestor is not shown yet.
QList<ViewController*> ViewController::appearanceChildren() const
{
    QList<ViewController*> out;
    if (!m_View)
        return out;
    for (ViewController* c : childViewControllers()) {
        if (c->isViewLoaded() && c->m_View->parentWidget() && m_View->isAncestorOf(c->m_View)
            && !c->m_View->isHidden())
            out << c;
    }
    return out;
}

// First half of an appearance change. Repeated calls in the same direction return early, so the
// callbacks are not doubled. A call in the opposite direction is accepted halfway: WillDisappear
// can turn into WillAppear, which is how a cancelled dismissal is taken back.
void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    if (appearing) {
        if (m_AppearState == AppearState::Appeared || m_AppearState == AppearState::WillAppear)
            return;
        // Loads the view first, so viewDidLoad comes before viewWillAppear. Marking the layout as
        // due then makes the next layoutIfNeeded run a pass with whatever viewWillAppear changed.
        view();
        m_AppearState = AppearState::WillAppear;
        m_AppearAnimated = animated;
        m_NeedsLayout = true;
        viewWillAppear(animated);
    } else {
        if (m_AppearState == AppearState::Disappeared || m_AppearState == AppearState::WillDisappear)
            return;
        m_AppearState = AppearState::WillDisappear;
        m_AppearAnimated = animated;
        viewWillDisappear(animated);
    }
    for (ViewController* c : appearanceChildren())
        c->beginAppearanceTransition(appearing, animated);
}

// Second half: finishes the change that begin started, with the animated flag saved there. In a
// settled state it does nothing, so an unmatched call is harmless.
void ViewController::endAppearanceTransition()
{
    if (m_AppearState == AppearState::WillAppear) {
        // Any pass still due runs here, so viewDidAppear finds the subviews laid out.
        layoutIfNeeded();
        m_AppearState = AppearState::Appeared;
        viewDidAppear(m_AppearAnimated);
    } else if (m_AppearState == AppearState::WillDisappear) {
        m_AppearState = AppearState::Disappeared;
        viewDidDisappear(m_AppearAnimated);
    } else {
        return;
    }
    // Goes by each child's own state instead of appearanceChildren: a child that has begun must
    // also end, even if its view was hidden or moved out in between.
    for (ViewController* c : childViewControllers()) {
        if (c->m_AppearState == AppearState::WillAppear || c->m_AppearState == AppearState::WillDisappear)
            c->endAppearanceTransition();
    }
}

// The callbacks nest: this screen's "will", then the full pair of each shown child, then this
// screen's "did".
void ViewController::notifyRotation(InterfaceOrientation to, InterfaceOrientation from, double duration)
{
    willAnimateRotationToInterfaceOrientation(to, duration);
    for (ViewController* c : appearanceChildren())
        c->notifyRotation(to, from, duration);
    didRotateFromInterfaceOrientation(from);
}

void ViewController::addChildViewController(ViewController* child)
{
    if (!child || child == this || child->m_Parent == this)
        return;
    // Leaving the former container first keeps the child in one m_Children list at a time. The
    // QObject parent then follows the containment, so this screen owns the child.
    if (child->m_Parent)
        child->removeFromParentViewController();
    child->m_Parent = this;
    child->setParent(this);
    m_Children << QPointer<ViewController>(child);
}

// Undoes the containment links only. The QObject parent stays as it is, so ownership does not
// change here.
void ViewController::removeFromParentViewController()
{
    if (!m_Parent)
        return;
    m_Parent->m_Children.removeAll(QPointer<ViewController>(this));
    m_Parent = nullptr;
}

NavigationController* ViewController::navigationController() const
{
    for (ViewController* p = m_Parent; p; p = p->m_Parent) {
        if (auto* nav = qobject_cast<NavigationController*>(p))
            return nav;
    }
    return nullptr;
}

TabBarController* ViewController::tabBarController() const
{
    for (ViewController* p = m_Parent; p; p = p->m_Parent) {
        if (auto* tab = qobject_cast<TabBarController*>(p))
            return tab;
    }
    return nullptr;
}

NavigationItem* ViewController::navigationItem()
{
    // Created on first use and owned by this screen through its QObject parent. It starts with the
    // current title; setTitle keeps it up to date from then on under its own rule.
    if (!m_NavigationItem) {
        m_NavigationItem = new NavigationItem(this);
        m_NavigationItem->setTitle(m_Title);
    }
    return m_NavigationItem;
}

TabBarItem* ViewController::tabBarItem()
{
    if (!m_TabBarItem) {
        m_TabBarItem = new TabBarItem(this);
        m_TabBarItem->setTitle(m_Title);
    }
    return m_TabBarItem;
}

// Looks at this view, then at the loaded views of the ancestors, and falls back to the key window.
// Reading m_View instead of view() keeps the question from loading anything.
Window* ViewController::window() const
{
    if (m_View) {
        if (Window* w = Window::forWidget(m_View))
            return w;
    }
    for (ViewController* p = m_Parent; p; p = p->m_Parent) {
        if (p->m_View) {
            if (Window* w = Window::forWidget(p->m_View))
                return w;
        }
    }
    return Window::keyWindow();
}

ViewController* ViewController::presentationRoot()
{
    ViewController* vc = this;
    while (vc->m_Parent)
        vc = vc->m_Parent;
    return vc;
}

// Presentation links sit on the top-most ancestor, so a contained screen answers for the whole
// container it is in.
ViewController* ViewController::presentedViewController() const
{
    const ViewController* vc = this;
    while (vc->m_Parent)
        vc = vc->m_Parent;
    return vc->m_Presented;
}

ViewController* ViewController::presentingViewController() const
{
    const ViewController* vc = this;
    while (vc->m_Parent)
        vc = vc->m_Parent;
    return vc->m_Presenting;
}

bool ViewController::isBeingRemoved() const
{
    for (const ViewController* vc = this; vc; vc = vc->m_Parent) {
        if (vc->m_BeingDismissed || vc->m_MovingFromParent)
            return true;
    }
    return false;
}

QList<ViewController*> ViewController::presentationChain(Window* window)
{
    QList<ViewController*> out;
    if (!window || !window->rootViewController())
        return out;
    // The window's root screen is the first entry even when nothing is presented over it, so an
    // empty list means no window or no root screen.
    for (ViewController* vc = window->rootViewController(); vc; vc = vc->m_Presented)
        out << vc;
    return out;
}

// ---- key commands ----------------------------------------------------------

bool ViewController::becomeFirstResponder()
{
    if (!canBecomeFirstResponder())
        return false;
    QWidget* v = view();
    // The shortcuts are rebuilt here, so a change in what keyCommands returns takes effect the
    // next time the screen becomes first responder.
    installKeyCommands();
    QWidget* focus = QApplication::focusWidget();
    // Focus that is already on a widget inside the view, such as a text field, is left where it
    // is.
    if (!focus || !v->isAncestorOf(focus))
        v->setFocus(Qt::OtherFocusReason);
    return true;
}

void ViewController::resignFirstResponder()
{
    if (m_View && m_View->hasFocus())
        m_View->clearFocus();
}

bool ViewController::goBackByKey()
{
    // The key counts as handled while the screen is already leaving. Otherwise a second Escape
    // during the animation could pop or dismiss one more screen.
    if (isBeingRemoved())
        return true;
    if (NavigationController* nav = navigationController()) {
        const QList<ViewController*> stack = nav->viewControllers();
        if (stack.size() > 1 && stack.last() == this) {
            nav->popViewControllerAnimated(true);
            return true;
        }
    }
    // A contained screen leaves the key to its holder. Only a top-most screen with a presenter can
    // be dismissed from here.
    if (m_Parent || !m_Presenting)
        return false;
    // A guard swallows the key and stays.
    if (guardsScreensBelow())
        return true;
    // Asked through the presenter, whose m_Presented is this screen, so this screen goes together
    // with whatever is presented above it.
    m_Presenting->dismissViewControllerAnimated(true);
    return true;
}

bool ViewController::isFirstResponder() const
{
    QWidget* focus = QApplication::focusWidget();
    return m_View && focus && (focus == m_View || m_View->isAncestorOf(focus));
}

namespace {

// While the focus is nowhere the window system still gives this window the
// keys (a web view renews its inner widget on every load and may leave the
// window marked inactive), but no page's key commands would match: the
// window and the page on top take the keys again.
class PageKeyFocusGuard : public QObject {
public:
    // One filter serves the whole application. It is a child of qApp and the QPointer nulls when
    // it dies, so a later application object gets a new one.
    static void ensureInstalled()
    {
        static QPointer<PageKeyFocusGuard> guard;
        if (!guard && qApp) {
            guard = new PageKeyFocusGuard(qApp);
            qApp->installEventFilter(guard);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Nothing is asked of the object before the cheap checks: it may be
        // one of the web engine's own, whose type is not known here.
        if (event->type() != QEvent::ShortcutOverride || QApplication::focusWidget() || !watched->isWidgetType())
            return false;
        // The cast is valid because isWidgetType() was checked above. A widget outside any Window
        // leads to an empty chain, which ends the work below.
        Window* win = Window::forWidget(static_cast<QWidget*>(watched));
        const QList<ViewController*> chain = ViewController::presentationChain(win);
        if (chain.isEmpty())
            return false;
        if (!QApplication::activeWindow())
            QApplication::setActiveWindow(win);
        // Qt sends ShortcutOverride before it matches shortcuts, so focus regained here already
        // counts for this key press. False is returned to let the event go on.
        chain.last()->becomeFirstResponder();
        return false;
    }

private:
    using QObject::QObject;
};

} // namespace

void ViewController::installKeyCommands()
{
    PageKeyFocusGuard::ensureInstalled();
    // The old shortcuts have to go before new ones are made: two live shortcuts with the same keys
    // in one context are ambiguous to Qt, and neither would emit activated. Deleting a pointer
    // already nulled by its widget's end does nothing.
    for (auto& sc : m_Shortcuts)
        delete sc.data();
    m_Shortcuts.clear();
    QWidget* screenView = keyCommandsView();
    QWidget* textView = keyCommandsTextView();
    for (const KeyCommand& cmd : keyCommands()) {
        // Qt matches a shortcut of this context only while its widget is
        // visible and holds the focus.
        auto* sc = new QShortcut(cmd.keys, cmd.scope == KeyCommand::Scope::Text ? textView : screenView);
        sc->setContext(Qt::WidgetWithChildrenShortcut);
        // Copied, because cmd refers into a list that is gone after the loop, while the lambda
        // lives as long as the shortcut.
        auto action = cmd.action;
        connect(sc, &QShortcut::activated, this, [action] {
            if (action)
                action();
        });
        m_Shortcuts << QPointer<QShortcut>(sc);
    }
}

// ---- presentation ----------------------------------------------------------

namespace {

// The platform's own transitions when a screen asks for none: a modal screen
// slides up from the bottom and back down; an over-full-screen one fades.
class StandardModalTransition : public AnimatedTransitioning {
public:
    StandardModalTransition(bool presenting, bool fade) : m_Presenting(presenting), m_Fade(fade) {}
    double transitionDuration(TransitionContext*) override { return m_Fade ? 0.2 : 0.3; }
    void animateTransition(TransitionContext* ctx) override
    {
        QWidget* moving = ctx->viewForKey(m_Presenting ? TransitionContext::To : TransitionContext::From);
        // The window as it is at each step: it may be resized meanwhile.
        QPointer<QWidget> container(ctx->containerView());
        auto full = [container] { return container ? container->rect() : QRect(); };
        QPointer<QWidget> w(moving);
        const bool presenting = m_Presenting;
        const bool fade = m_Fade;
        ctx->animate(
            transitionDuration(ctx),
            [w, full, presenting, fade](qreal t) {
                if (!w)
                    return;
                // p is how far the screen is in place: 1 covers the window, 0 is out. With a
                // height of 800 and t = 0.25, presenting gives p = 0.25 and an offset of 600 down;
                // dismissing gives p = 0.75 and an offset of 200.
                const qreal p = presenting ? t : 1 - t;
                const QRect r = full();
                if (fade) {
                    setViewAlpha(w, p);
                    w->setGeometry(r);
                } else {
                    w->setGeometry(r.translated(0, int(r.height() * (1 - p))));
                }
            },
            [ctx, w, full](bool finished) {
                // Position and opacity are reset after a dismissal too, so the view is not left
                // faded or shifted when it is used again.
                if (w) {
                    w->setGeometry(full());
                    setViewAlpha(w, 1.0);
                }
                ctx->completeTransition(!ctx->transitionWasCancelled());
            });
    }

private:
    bool m_Presenting;
    bool m_Fade;
};

// The guard of the window's chain that a request of `requester` must wait
// for: the lowest guarding screen, unless the requester lies above it (the
// guard itself is no exception: what asks through the top-most screen asks
// through the guard). Null when the request may go on.
ViewController* guardAgainst(Window* win, ViewController* requester)
{
    const QList<ViewController*> chain = ViewController::presentationChain(win);
    ViewController* root = requester ? requester->presentationRoot() : nullptr;
    for (qsizetype i = 0; i < chain.size(); ++i) {
        if (!chain[i]->guardsScreensBelow())
            continue;
        for (qsizetype j = i + 1; j < chain.size(); ++j) {
            if (chain[j] == root)
                return nullptr;
        }
        return chain[i];
    }
    return nullptr;
}

} // namespace

// Queues the presentation of a screen on top of the window's chain. The state is checked when the
// step runs, not when it is asked for, because earlier steps may have changed the chain or deleted
// a screen; hence the QPointers.
void ViewController::presentViewController(ViewController* controller, bool animated, std::function<void()> completion)
{
    if (!controller)
        return;
    Window* win = window();
    if (!win) {
        qWarning("present: no window");
        return;
    }
    QPointer<ViewController> self(this);
    QPointer<ViewController> target(controller);
    QPointer<Window> pwin(win);
    win->enqueueTransition([self, target, pwin, animated, completion] {
        Window* win = pwin;
        if (!win)
            return;
        // A target that is already presented or contained in another screen is refused, and its
        // completion is not called. Like the other exits with a live window, this one reports
        // transitionEnded; a new early return must do so too.
        if (!self || !target || target->m_Presenting || target->m_Parent) {
            win->transitionEnded();
            return;
        }
        ViewController* presenter = self->presentationRoot();
        // The new screen goes above whatever is on top: if A already shows B, a request made
        // through A makes B the presenter.
        while (presenter->m_Presented)
            presenter = presenter->m_Presented;
        if (presenter == target) {
            win->transitionEnded();
            return;
        }
        // The request is put aside as a whole and starts again through presentViewController, so
        // the checks above are repeated against the chain of that later time.
        if (ViewController* guard = guardAgainst(win, self)) {
            // Asked through the guard itself: the screen below it asks again.
            QPointer<ViewController> by(self == guard ? guard->m_Presenting.data() : self.data());
            win->holdUntilUnguarded([by, target, animated, completion] {
                if (by && target)
                    by->presentViewController(target, animated, completion);
            });
            win->transitionEnded();
            return;
        }
        // Link and take ownership.
        presenter->m_Presented = target;
        target->m_Presenting = presenter;
        // Remembered for detachPresented, which gives the screen back to this owner or deletes it
        // when there is none.
        target->m_ParentBeforePresentation = target->parent();
        target->m_HadParentBeforePresentation = target->parent() != nullptr;
        target->setParent(presenter);

        const bool full = target->m_PresentationStyle == PresentationStyle::FullScreen;
        QWidget* toView = target->view();
        // setParent hides a widget, so show() has to follow it. Overlays are raised last, or the
        // new view would cover them.
        toView->setParent(win);
        toView->setGeometry(win->rect());
        toView->show();
        toView->raise();
        win->raiseOverlays();

        // Set before the appearance begins, so viewWillAppear can already ask isBeingPresented().
        target->m_BeingPresented = true;
        // Only a FullScreen target makes the presenter disappear; under an over-full-screen one it
        // stays visible and keeps its Appeared state.
        if (full)
            presenter->beginAppearanceTransition(false, animated);
        target->beginAppearanceTransition(true, animated);
        target->layoutIfNeeded();

        QPointer<ViewController> from(presenter);
        // Ends the presentation for both the animated and the direct path, and ignores the flag it
        // is given. The covered view is hidden only now because it shows behind the moving screen
        // until the end.
        auto done = [from, target, pwin, full, completion](bool) {
            if (target) {
                target->m_BeingPresented = false;
                target->endAppearanceTransition();
            }
            if (from && full) {
                if (from->m_View)
                    from->m_View->hide();
                from->endAppearanceTransition();
            }
            if (completion)
                completion();
            if (pwin)
                pwin->transitionEnded();
        };
        if (!animated) {
            done(true);
            return;
        }
        AnimatedTransitioning* animator = nullptr;
        if (target->m_TransitioningDelegate)
            animator = target->m_TransitioningDelegate->animationControllerForPresentedController(target, presenter,
                                                                                                 self);
        std::shared_ptr<AnimatedTransitioning> fallback;
        if (!animator) {
            // The context gets a raw pointer. The fallback animator stays alive because the finish
            // callback below captures the shared pointer.
            fallback = std::make_shared<StandardModalTransition>(true, !full);
            animator = fallback.get();
        }
        auto* ctx = new TransitionContext(win, presenter, target, true, animator,
                                          [done, fallback](bool completed) { done(completed); });
        ctx->setFrames(win->rect(), win->rect(), win->rect(), win->rect());
        ctx->start(nullptr);
    });
}

// Takes away one or more screens from the top of the chain and reveals the one below them. Without
// a window, or with nothing to dismiss, the completion still runs.
void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion)
{
    Window* win = window();
    if (!win) {
        if (completion)
            completion();
        return;
    }
    QPointer<ViewController> self(this);
    QPointer<Window> pwin(win);
    win->enqueueTransition([self, pwin, animated, completion] {
        Window* win = pwin;
        if (!win)
            return;
        ViewController* dismissed = nullptr;
        if (self) {
            ViewController* root = self->presentationRoot();
            // What lies above the asking screen goes first; only with nothing above does the
            // screen itself go. In a chain A, B, C, asking A removes B and C, asking B removes C,
            // and asking C removes C.
            dismissed = root->m_Presented ? root->m_Presented.data() : (root->m_Presenting ? root : nullptr);
        }
        if (!dismissed) {
            win->transitionEnded();
            if (completion)
                completion();
            return;
        }
        // A guard is bound by this as well: it has to answer false to guardsScreensBelow before
        // its own dismissal can go on.
        if (guardAgainst(win, self)) {
            win->holdUntilUnguarded([self, animated, completion] {
                if (self)
                    self->dismissViewControllerAnimated(animated, completion);
            });
            win->transitionEnded();
            return;
        }
        ViewController* revealed = dismissed->m_Presenting;
        ViewController* top = dismissed;
        bool revealedCovered = false;
        // Finds the top-most screen, the one that will be animated, and whether any leaving screen
        // is FullScreen. In that case the revealed screen may have disappeared and is asked to
        // appear again; if it is still Appeared, that call returns early.
        for (ViewController* vc = dismissed; vc; vc = vc->m_Presented) {
            top = vc;
            if (vc->m_PresentationStyle == PresentationStyle::FullScreen)
                revealedCovered = true;
        }
        // Screens between the dismissed one and the top vanish without a motion.
        for (ViewController* vc = dismissed; vc && vc != top; vc = vc->m_Presented) {
            vc->m_BeingDismissed = true;
            if (vc->m_AppearState != AppearState::Disappeared) {
                vc->beginAppearanceTransition(false, false);
                vc->endAppearanceTransition();
            }
            if (vc->m_View)
                vc->m_View->hide();
            vc->m_BeingDismissed = false;
        }
        QWidget* topView = top->view();
        // The revealed view must be shown under the leaving one before the motion starts, as it
        // comes into sight behind it. Its geometry is set anew because the window may have been
        // resized while it was hidden.
        if (revealed && revealed->m_View) {
            revealed->m_View->setGeometry(win->rect());
            revealed->m_View->show();
            revealed->m_View->stackUnder(topView);
        }
        top->m_BeingDismissed = true;
        top->beginAppearanceTransition(false, animated);
        if (revealed && revealedCovered) {
            revealed->beginAppearanceTransition(true, animated);
            revealed->layoutIfNeeded();
        }

        QPointer<ViewController> ptop(top);
        QPointer<ViewController> pdismissed(dismissed);
        QPointer<ViewController> prevealed(revealed);
        // Ends the dismissal in one of two ways. When it was given up, the appearance changes are
        // turned back, the chain stays linked and the completion is not called.
        auto done = [ptop, pdismissed, prevealed, pwin, revealedCovered, completion](bool completed) {
            if (!completed) {
                if (ptop)
                    ptop->m_BeingDismissed = false;
                // An interactive dismissal was given up: everything stays.
                if (ptop) {
                    // Takes the top screen from WillDisappear through WillAppear to Appeared, so
                    // it hears viewWillAppear and viewDidAppear but no viewDidDisappear.
                    ptop->beginAppearanceTransition(true, false);
                    ptop->endAppearanceTransition();
                    if (ptop->m_View) {
                        ptop->m_View->setGeometry(pwin ? pwin->rect() : ptop->m_View->geometry());
                        ptop->m_View->raise();
                    }
                }
                if (prevealed && revealedCovered) {
                    prevealed->beginAppearanceTransition(false, false);
                    prevealed->endAppearanceTransition();
                    if (prevealed->m_View)
                        prevealed->m_View->hide();
                }
                if (pwin)
                    pwin->transitionEnded();
                return;
            }
            if (ptop && ptop->m_View)
                ptop->m_View->hide();
            if (ptop) {
                ptop->endAppearanceTransition();
                // Cleared after the end of the appearance change, so viewDidDisappear still sees
                // isBeingDismissed() true.
                ptop->m_BeingDismissed = false;
            }
            if (prevealed && revealedCovered)
                prevealed->endAppearanceTransition();
            // Unlinking waits until the appearance callbacks are done, because it clears the
            // presenter links and may mark screens for deletion.
            if (prevealed && pdismissed)
                prevealed->detachPresented(pdismissed);
            if (prevealed && prevealed->canBecomeFirstResponder())
                prevealed->becomeFirstResponder();
            if (completion)
                completion();
            if (pwin) {
                pwin->raiseOverlays();
                // Held requests check the chain for guards again, so they are let go only after
                // the dismissed screens have been unlinked from it.
                pwin->releaseHeld();
                pwin->transitionEnded();
            }
        };
        if (!animated) {
            done(true);
            return;
        }
        AnimatedTransitioning* animator = nullptr;
        InteractiveTransitioning* interaction = nullptr;
        if (top->m_TransitioningDelegate) {
            animator = top->m_TransitioningDelegate->animationControllerForDismissedController(top);
            // An interaction is asked for only with the delegate's own animator; the standard
            // transition runs without one.
            if (animator)
                interaction = top->m_TransitioningDelegate->interactionControllerForDismissal(animator);
        }
        std::shared_ptr<AnimatedTransitioning> fallback;
        if (!animator) {
            fallback = std::make_shared<StandardModalTransition>(false,
                                                                 top->m_PresentationStyle != PresentationStyle::FullScreen);
            animator = fallback.get();
        }
        auto* ctx = new TransitionContext(win, top, revealed, true, animator,
                                          [done, fallback](bool completed) { done(completed); });
        ctx->setFrames(win->rect(), win->rect(), win->rect(), win->rect());
        ctx->start(interaction);
    });
}

void ViewController::detachPresented(ViewController* presented)
{
    // Unlink the chain from `presented` upward and hand each screen back to
    // its former owner (or delete it).
    QList<QPointer<ViewController>> chain;
    // Collected before anything is changed, since the loop below clears the m_Presented links this
    // walk depends on.
    for (ViewController* vc = presented; vc; vc = vc->m_Presented)
        chain << QPointer<ViewController>(vc);
    if (m_Presented == presented)
        m_Presented = nullptr;
    for (auto& p : chain) {
        ViewController* vc = p;
        if (!vc)
            continue;
        vc->m_Presenting = nullptr;
        vc->m_Presented = nullptr;
        if (vc->m_View) {
            vc->m_View->hide();
            // Taken out of the window so that the window no longer owns the widget; the screen
            // keeps it and can be presented again.
            vc->m_View->setParent(nullptr);
        }
        QObject* owner = vc->m_ParentBeforePresentation;
        const bool hadOwner = vc->m_HadParentBeforePresentation;
        vc->m_ParentBeforePresentation = nullptr;
        vc->m_HadParentBeforePresentation = false;
        // A screen whose former owner has died meanwhile is deleted, like one that never had an
        // owner.
        if (hadOwner && owner) {
            vc->setParent(owner);
        } else {
            vc->setParent(nullptr);
            // Deferred on purpose: the next screen in the chain is still a QObject child of this
            // one. If C was presented by B, deleting B at once would destroy C before the loop
            // could hand it back to its owner.
            vc->deleteLater();
        }
    }
}

} // namespace platform
