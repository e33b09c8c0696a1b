#include "platform/widgets/Window.h"

#include "platform/widgets/Animation.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/GuiApplication.h"
#include "platform/core/Device.h"

#include "platform/widgets/NavigationController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QShowEvent>

namespace platform {

namespace {
QList<QPointer<Window>>& windows()
{
    static QList<QPointer<Window>> list;
    return list;
}

InterfaceOrientation orientationFor(const QSize& s)
{
    return s.height() >= s.width() ? InterfaceOrientation::Portrait : InterfaceOrientation::LandscapeRight;
}
} // namespace

Window::Window(QWidget* parent) : QWidget(parent)
{
    windows() << QPointer<Window>(this);
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_Orientation = orientationFor(size());
}

Window::~Window()
{
    windows().removeAll(QPointer<Window>(this));
    windows().removeAll(QPointer<Window>());
}

Window* Window::keyWindow()
{
    for (const auto& w : windows()) {
        if (w && w->isActiveWindow())
            return w;
    }
    if (auto* main = qobject_cast<Window*>(Device::mainWindow()))
        return main;
    for (const auto& w : windows()) {
        if (w)
            return w;
    }
    return nullptr;
}

Window* Window::forWidget(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* win = qobject_cast<const Window*>(w))
            return const_cast<Window*>(win);
    }
    return nullptr;
}

void Window::setRootViewController(ViewController* root)
{
    if (m_Root == root)
        return;
    if (m_Root && m_Root->isViewLoaded()) {
        m_Root->beginAppearanceTransition(false, false);
        m_Root->view()->hide();
        m_Root->endAppearanceTransition();
    }
    m_Root = root;
    if (!root)
        return;
    QWidget* v = root->view();
    v->setParent(this);
    v->setGeometry(rect());
    v->lower();
    if (isVisible()) {
        root->beginAppearanceTransition(true, false);
        v->show();
        root->endAppearanceTransition();
    } else {
        v->show();
    }
}

ViewController* Window::topViewController() const
{
    ViewController* vc = m_Root;
    while (vc && vc->presentedViewController() && vc->presentedViewController() != vc)
        vc = vc->presentedViewController();
    return vc;
}

namespace {

// The close action of a part that Escape closes, a child of the part.
class EscapeCloser : public QObject {
public:
    static constexpr const char* kName = "escapeCloser";
    EscapeCloser(QWidget* part, std::function<void()> close, bool overTyping)
        : QObject(part), run(std::move(close)), evenOverTyping(overTyping)
    {
        setObjectName(QLatin1String(kName));
        static quint64 made = 0;
        order = ++made;
    }
    QWidget* part() const { return static_cast<QWidget*>(parent()); }
    std::function<void()> run;
    bool evenOverTyping = false;
    quint64 order = 0;
};

// The latest shown part over the screen that Escape closes, or null; with
// typing, only one that closes even over a field.
EscapeCloser* escapeCloserOver(ViewController* screen, bool typing = false)
{
    QWidget* view = screen ? screen->view() : nullptr;
    if (!view)
        return nullptr;
    EscapeCloser* found = nullptr;
    // No meta-object of its own: found by name, then by type.
    for (QObject* o : view->findChildren<QObject*>(QLatin1String(EscapeCloser::kName))) {
        auto* c = dynamic_cast<EscapeCloser*>(o);
        if (c && c->run && c->part()->isVisible() && (!typing || c->evenOverTyping)
            && (!found || c->order > found->order))
            found = c;
    }
    return found;
}

} // namespace

void Window::closesOnEscape(QWidget* part, std::function<void()> close, bool evenOverTyping)
{
    if (part)
        new EscapeCloser(part, std::move(close), evenOverTyping);
}

bool Window::goBackByEscape()
{
    if (m_InTransition)
        return false;
    QWidget* focus = QApplication::focusWidget();
    // Escape in a field or text area that takes text belongs to the typing.
    const bool typing = focus && GuiApplication::takesTyping(focus);
    ViewController* top = topViewController();
    ViewController* start = focus && isAncestorOf(focus) ? ViewController::fromView(focus) : nullptr;
    // A focus left on a screen below the top one does not count.
    if (!start || start->presentationRoot() != top) {
        start = top;
        while (auto* nav = qobject_cast<NavigationController*>(start)) {
            if (!nav->topViewController())
                break;
            start = nav->topViewController();
        }
    }
    // One thing closes at a time: a part laid over the screen before the
    // screen itself.
    for (ViewController* vc = start; vc; vc = vc->parentViewController()) {
        if (EscapeCloser* closer = escapeCloserOver(vc, typing)) {
            const std::function<void()> close = closer->run;
            close();
            return true;
        }
        // Escape in a field belongs to the typing, but for a cover over it.
        if (!typing && vc->goBackByKey())
            return true;
    }
    return false;
}

void Window::closeEvent(QCloseEvent* event)
{
    if (m_CloseGuard && !m_CloseGuard()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void Window::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
        && goBackByEscape()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

InterfaceOrientation Window::orientation() const
{
    return orientationFor(size());
}

void Window::addOverlay(QWidget* overlay)
{
    if (!overlay)
        return;
    overlay->setParent(this);
    m_Overlays.removeAll(QPointer<QWidget>());
    if (!m_Overlays.contains(QPointer<QWidget>(overlay)))
        m_Overlays << QPointer<QWidget>(overlay);
    overlay->raise();
}

void Window::raiseOverlays()
{
    m_Overlays.removeAll(QPointer<QWidget>());
    for (auto& o : m_Overlays)
        o->raise();
}

void Window::enqueueTransition(std::function<void()> run)
{
    m_Queue.push_back(std::move(run));
    if (!m_InTransition)
        runNextTransition();
}

void Window::runNextTransition()
{
    while (!m_InTransition && !m_Queue.empty()) {
        auto run = std::move(m_Queue.front());
        m_Queue.pop_front();
        m_InTransition = true;
        run();
    }
}

void Window::holdUntilUnguarded(std::function<void()> run)
{
    m_Held.push_back(std::move(run));
}

void Window::releaseHeld()
{
    // Each asks again and so queues behind the transition that runs now.
    std::deque<std::function<void()>> held;
    held.swap(m_Held);
    for (auto& run : held)
        run();
}

void Window::transitionStarted()
{
    m_InTransition = true;
}

void Window::transitionEnded()
{
    m_InTransition = false;
    // A resize while a screen came or went left it to the transition, which
    // moved it within the window as it was: every screen covers the window
    // as it is now.
    layoutScreens();
    runNextTransition();
}

double Window::rotationDuration() const
{
    return Animation::enabled() ? 0.3 : 0.0;
}

void Window::layoutScreens()
{
    const QRect r = rect();
    for (ViewController* vc : ViewController::presentationChain(this)) {
        if (vc->isViewLoaded() && !vc->isBeingPresented() && !vc->isBeingDismissed())
            vc->view()->setGeometry(r);
    }
}

void Window::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutScreens();
    const InterfaceOrientation now = orientationFor(event->size());
    if (now != m_Orientation) {
        const InterfaceOrientation old = m_Orientation;
        m_Orientation = now;
        if (m_Shown) {
            for (ViewController* vc : ViewController::presentationChain(this)) {
                if (vc->isOnScreen())
                    vc->notifyRotation(now, old, rotationDuration());
            }
        }
    }
}

void Window::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() && Device::mainWindow() == this && !isMinimized())
        Application::shared().setMainWindowHidden(false);
    if (m_Shown)
        return;
    m_Shown = true;
    m_Orientation = orientationFor(size());
    layoutScreens();
    if (m_Root && m_Root->appearState() == ViewController::AppearState::Disappeared) {
        m_Root->beginAppearanceTransition(true, false);
        m_Root->endAppearanceTransition();
    }
}

void Window::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hidden by the window system (not closed by the app): the app goes to
    // the background until the window is activated again.
    if (event->spontaneous() && Device::mainWindow() == this)
        Application::shared().setMainWindowHidden(true);
}

void Window::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && Device::mainWindow() == this)
        Application::shared().setMainWindowHidden(isMinimized());
}

} // namespace platform
