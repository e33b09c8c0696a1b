#include "platform/widgets/GuiApplication.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QThread>

#include <utility>

namespace platform {

namespace {

GuiApplication* g_instance = nullptr;

bool isUserInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return true;
    default:
        // A close is not counted: the app's own close() reaches the window
        // the way the window system's close button does.
        return false;
    }
}

// Events that come from the event loop rather than from the input being
// delivered: an event loop opened inside the input's handling (a menu, a
// wait) runs them on their own account.
bool isFromTheLoop(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::Timer:
    case QEvent::ZeroTimerEvent:
    case QEvent::MetaCall:
    case QEvent::SockAct:
    case QEvent::SockClose:
    case QEvent::DeferredDelete:
        return true;
    default:
        return false;
    }
}

} // namespace

GuiApplication::GuiApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    g_instance = this;
}

GuiApplication::~GuiApplication()
{
    if (g_instance == this)
        g_instance = nullptr;
}

bool GuiApplication::notify(QObject* receiver, QEvent* event)
{
    if (QThread::currentThread() != thread())
        return QApplication::notify(receiver, event);
    if (isUserInput(event)) {
        ++m_InputDepth;
        const bool result = QApplication::notify(receiver, event);
        --m_InputDepth;
        return result;
    }
    if (m_InputDepth > 0 && isFromTheLoop(event)) {
        const int depth = std::exchange(m_InputDepth, 0);
        const bool result = QApplication::notify(receiver, event);
        m_InputDepth = depth;
        return result;
    }
    return QApplication::notify(receiver, event);
}

bool GuiApplication::isAnsweringInput()
{
    return g_instance && g_instance->m_InputDepth > 0 && QThread::currentThread() == g_instance->thread();
}

bool GuiApplication::takesTyping(const QWidget* w)
{
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return !e->isReadOnly();
    if (auto* e = qobject_cast<const QPlainTextEdit*>(w))
        return !e->isReadOnly();
    if (auto* e = qobject_cast<const QTextEdit*>(w))
        return !e->isReadOnly();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->isEditable();
    return qobject_cast<const QAbstractSpinBox*>(w) != nullptr;
}

} // namespace platform
