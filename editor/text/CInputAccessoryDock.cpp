/*
 * Keeps one helper object as a direct child of an input that has an accessory view, found again by
 * its object name. Focus events caught by its event filter lead to dock(), which moves the view
 * into the input's window, places and shows it, or to undock(), which hides it; both post a
 * keyboard notification. coveredHeight() turns that notification's data into the height hidden in
 * a given view.
 */
#include "editor/text/CInputAccessoryDock.h"

#include "platform/core/Device.h"
#include "platform/widgets/Keyboard.h"
#include "platform/core/NotificationCenter.h"
#include "platform/widgets/TabBar.h"

#include <QEvent>
#include <QFocusEvent>
#include <QWidget>

namespace {
const char* const kDockName = "inputAccessoryDock";
}

CInputAccessoryDock::CInputAccessoryDock(QWidget* input) : QObject(input), m_Input(input)
{
    setObjectName(QString::fromLatin1(kDockName));
    input->installEventFilter(this);
}

CInputAccessoryDock::~CInputAccessoryDock()
{
    if (m_Shown)
        postKeyboardChange(false, {});
    // Once docked, the view is a child of the window and would outlive the input. The guarded
    // pointer is null if the window has already deleted it, and deleting null does nothing.
    delete m_View.data();
}

void CInputAccessoryDock::setInputAccessoryView(QWidget* input, QWidget* view)
{
    if (!input)
        return;
    auto* dock = input->findChild<CInputAccessoryDock*>(QString::fromLatin1(kDockName), Qt::FindDirectChildrenOnly);
    if (!view) {
        delete dock;
        return;
    }
    if (!dock)
        dock = new CInputAccessoryDock(input);
    if (dock->m_View == view)
        return;
    // Read before the reset below, so a replacement for a visible view is docked at once; no hide
    // notification comes between the two.
    const bool shown = dock->m_Shown;
    if (dock->m_View) {
        dock->m_View->hide();
        dock->m_View->deleteLater();
        // deleteLater() waits for the event loop; detaching takes the old view out of the window
        // right away.
        dock->m_View->setParent(nullptr);
    }
    dock->m_Shown = false;
    dock->m_View = view;
    view->hide();
    if (shown || input->hasFocus())
        dock->dock();
}

QWidget* CInputAccessoryDock::inputAccessoryView(const QWidget* input)
{
    if (!input)
        return nullptr;
    auto* dock = input->findChild<CInputAccessoryDock*>(QString::fromLatin1(kDockName), Qt::FindDirectChildrenOnly);
    return dock ? dock->m_View.data() : nullptr;
}

void CInputAccessoryDock::postKeyboardChange(bool shown, const QRect& covered)
{
    QVariantMap info;
    const QSize screen = platform::Device::screenSize();
    // Hiding sends an empty rectangle at the screen's foot, for example (0, 600, 800, 0) on an 800
    // by 600 screen, which coveredHeight() answers with 0.
    info.insert(platform::Keyboard::kFrameEndKey,
                shown && !covered.isEmpty() ? covered : QRect(0, screen.height(), screen.width(), 0));
    info.insert(platform::Keyboard::kAnimationDurationKey, 0.0);
    info.insert(platform::Keyboard::kAnimationCurveKey, 0);
    platform::NotificationCenter::defaultCenter().post(
        shown ? platform::Keyboard::kWillShowNotification : platform::Keyboard::kWillHideNotification, info);
}

int CInputAccessoryDock::coveredHeight(const QVariantMap& userInfo, const QWidget* view)
{
    const QRect covered = userInfo.value(platform::Keyboard::kFrameEndKey).toRect();
    QWidget* main = platform::Device::mainWindow();
    if (!view || !main || covered.isEmpty())
        return 0;
    const QRect global(main->mapToGlobal(covered.topLeft()), covered.size());
    const QRect viewArea(view->mapToGlobal(QPoint(0, 0)), view->size());
    if (!global.intersects(viewArea))
        return 0;
    // QRect::bottom() is the last row inside, hence the 1: a view from 100 with height 500 ends at
    // 599, and an area starting at 560 hides 40 rows.
    return qMax(0, viewArea.bottom() - global.top() + 1);
}

namespace {

// Whether a view raised above the one holding the bar in the window (a page
// shown over the tabs) covers the bar's area.
bool coveredFromAbove(const QWidget* window, const QWidget* bar, const QRect& area, const QWidget* ignore)
{
    // Climbs to the window's direct child that holds the bar, since stacking is compared among
    // siblings: children() lists them from lowest to highest.
    const QWidget* holder = bar;
    while (holder->parentWidget() && holder->parentWidget() != window)
        holder = holder->parentWidget();
    bool above = false;
    for (const QObject* child : window->children()) {
        const auto* w = qobject_cast<const QWidget*>(child);
        if (!w)
            continue;
        if (w == holder)
            above = true;
        else if (above && w != ignore && !w->isWindow() && w->isVisibleTo(window) && w->geometry().contains(area))
            return true;
    }
    return false;
}

} // namespace

void CInputAccessoryDock::place()
{
    if (!m_View || !m_Window)
        return;
    // No keyboard rises over a tab bar at the window's foot on the desktop:
    // the view stands on a shown one, which stays in sight and takes taps.
    int bottom = m_Window->height();
    for (platform::TabBar* bar : m_Window->findChildren<platform::TabBar*>()) {
        if (!bar->isVisibleTo(m_Window))
            continue;
        const QRect area(bar->mapTo(m_Window, QPoint(0, 0)), bar->size());
        // In a window 600 high, a bar from 550 to 599 moves the bottom to 550, so a view 40 high
        // starts at 510.
        if (area.bottom() >= m_Window->height() - 1 && !coveredFromAbove(m_Window, bar, area, m_View))
            bottom = qMin(bottom, area.top());
    }
    const int h = m_View->height();
    m_View->setGeometry(0, bottom - h, m_Window->width(), h);
    m_View->raise();
}

void CInputAccessoryDock::dock()
{
    QWidget* window = m_Input->window();
    // An input that is itself the window has nothing to dock into, so its view stays hidden.
    if (!m_View || !window || window == m_Input)
        return;
    // The input may have moved to another window since the last time; the resize filter moves with
    // it.
    if (m_Window != window) {
        if (m_Window)
            m_Window->removeEventFilter(this);
        m_Window = window;
        window->installEventFilter(this);
    }
    // setParent() leaves a widget hidden, so show() has to come later.
    if (m_View->parentWidget() != window)
        m_View->setParent(window);
    place();
    m_View->show();
    m_Shown = true;
    QWidget* main = platform::Device::mainWindow();
    QRect covered = m_View->geometry();
    // Listeners expect main-window coordinates, which coveredHeight() maps back to global ones.
    if (main && main != window)
        covered = QRect(main->mapFromGlobal(window->mapToGlobal(covered.topLeft())), covered.size());
    postKeyboardChange(true, covered);
}

void CInputAccessoryDock::undock()
{
    // Losing focus and then being hidden posts only one hide notification.
    if (!m_Shown)
        return;
    m_Shown = false;
    if (m_View)
        m_View->hide();
    postKeyboardChange(false, {});
}

bool CInputAccessoryDock::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_Input) {
        if (event->type() == QEvent::FocusIn) {
            // When focus returns from a popup the view is still shown; it is placed again and the
            // show notification repeated.
            dock();
        } else if (event->type() == QEvent::FocusOut) {
            // A switch to another window or a popup keeps the keyboard.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
                && reason != Qt::MenuBarFocusReason)
                undock();
        } else if (event->type() == QEvent::Hide) {
            undock();
        }
    } else if (watched == m_Window && event->type() == QEvent::Resize && m_Shown) {
        place();
    }
    return QObject::eventFilter(watched, event);
}
