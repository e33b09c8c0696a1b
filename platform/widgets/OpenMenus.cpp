/*
 * Keeps the list of open menus and closes them on Escape or when a QMenu is shown. Each entry
 * pairs a guarded pointer with the callback that takes the menu away, and a single Watcher holds
 * the entries and filters the application's events while there are some. The functions that close
 * menus change the list first, bring the filter in line through follow(), and run the callbacks
 * last.
 */
#include "platform/widgets/OpenMenus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QPointer>

namespace platform {

namespace {

struct OpenMenuEntry {
    QPointer<QObject> menu;
    std::function<void()> close;
};

// Watches the application's keys and shown widgets while a menu is open.
class Watcher : public QObject {
public:
    QList<OpenMenuEntry> entries;

    // Drops entries whose menu was destroyed without a closed() call.
    void prune()
    {
        entries.removeIf([](const OpenMenuEntry& e) { return e.menu.isNull(); });
        follow();
    }
    void follow()
    {
        // The filter is touched only when the list turns from empty to filled or back; m_Installed
        // keeps it from being installed twice.
        const bool want = !entries.isEmpty() && qApp;
        if (want == m_Installed)
            return;
        m_Installed = want;
        if (want)
            qApp->installEventFilter(this);
        else if (qApp)
            qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // The keypad flag is ignored, but Escape with Shift, Ctrl or another modifier passes
            // through.
            if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
                break;
            prune();
            if (entries.isEmpty())
                break;
            // The override keeps a shortcut from taking the key; the press closes.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                OpenMenus::closeLast();
            return true;
        }
        case QEvent::Show:
            if (watched->isWidgetType() && watched->inherits("QMenu"))
                OpenMenus::closeAll();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_Installed = false;
};

Watcher& watcher()
{
    static Watcher* w = new Watcher;
    return *w;
}

// Takes the entries out first: a close may open or close menus itself.
void closeEntries(QList<OpenMenuEntry> taken)
{
    // A menu destroyed by an earlier callback in this loop has a null pointer by its turn and is
    // skipped.
    for (OpenMenuEntry& e : taken)
        if (e.menu && e.close)
            e.close();
}

} // namespace

void OpenMenus::opened(QObject* menu, std::function<void()> close)
{
    if (!menu)
        return;
    Watcher& w = watcher();
    // With A open, opening B leaves only B in the list and puts A in others. If A's callback then
    // calls closed(A), nothing matches and B stays. Opening A again replaces its callback without
    // calling the old one.
    QList<OpenMenuEntry> others;
    for (const OpenMenuEntry& e : std::as_const(w.entries))
        if (e.menu && e.menu != menu)
            others << e;
    w.entries.clear();
    w.entries << OpenMenuEntry{menu, std::move(close)};
    w.follow();
    closeEntries(others);
}

void OpenMenus::closed(QObject* menu)
{
    Watcher& w = watcher();
    w.entries.removeIf([menu](const OpenMenuEntry& e) { return e.menu.isNull() || e.menu == menu; });
    w.follow();
}

bool OpenMenus::isOpen(const QObject* menu)
{
    for (const OpenMenuEntry& e : std::as_const(watcher().entries))
        if (e.menu && e.menu == menu)
            return true;
    return false;
}

int OpenMenus::count()
{
    watcher().prune();
    return int(watcher().entries.size());
}

bool OpenMenus::closeLast()
{
    Watcher& w = watcher();
    w.prune();
    if (w.entries.isEmpty())
        return false;
    const OpenMenuEntry last = w.entries.takeLast();
    w.follow();
    closeEntries({last});
    return true;
}

void OpenMenus::closeAll()
{
    Watcher& w = watcher();
    const QList<OpenMenuEntry> all = w.entries;
    w.entries.clear();
    w.follow();
    closeEntries(all);
}

} // namespace platform
