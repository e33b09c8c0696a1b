#include "app/CTestControl.h"

#include "foundation/shell/CControllerManager.h"
#include "foundation/shell/CMainController.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/TabBar.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/Window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLocalSocket>
#include <QStringList>

#include <functional>

namespace {

// Visible widgets of the top screen of each shown app window (screens
// covered by a presented one do not count), in creation order.
template<typename W> QList<W*> shownWidgetsOf()
{
    QList<W*> out;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* win = qobject_cast<platform::Window*>(top);
        platform::ViewController* screen = win && win->isVisible() ? win->topViewController() : nullptr;
        if (!screen || !screen->isViewLoaded())
            continue;
        QWidget* view = screen->view();
        if (auto* w = qobject_cast<W*>(view); w && view->isVisible())
            out << w;
        for (W* w : view->findChildren<W*>())
            if (w->isVisibleTo(win))
                out << w;
    }
    return out;
}

// The action that pressing `label` would take, or an empty function.
std::function<void()> testControlTarget(const QString& label, bool labelsToo)
{
    if (platform::AlertController* alert = platform::AlertController::topAlert()) {
        const int index = alert->isOnScreen() ? alert->indexOfAction(label) : -1;
        if (index >= 0)
            return [alert, index] { alert->pressAction(index); };
        return {}; // an alert covers everything else
    }
    for (QAbstractButton* button : shownWidgetsOf<QAbstractButton>())
        if (button->isEnabled() && (button->text() == label || button->objectName() == label))
            return [button] { button->click(); };
    for (platform::TabBar* bar : shownWidgetsOf<platform::TabBar>()) {
        const QList<platform::TabBarItem*> items = bar->items();
        for (int i = 0; i < items.size(); ++i) {
            if (items[i]->title() != label)
                continue;
            if (CMainController* tabs = CControllerManager::getMainController(); tabs && tabs->tabBar() == bar)
                return [tabs, i] { tabs->tapTab(i); };
        }
    }
    for (platform::TableView* table : shownWidgetsOf<platform::TableView>())
        for (int s = 0; s < table->numberOfSections(); ++s)
            for (int r = 0; r < table->numberOfRowsInSection(s); ++r)
                if (table->cellForRowAtIndexPath({s, r}).text == label)
                    return [table, s, r] { table->tapRow({s, r}); };
    if (labelsToo)
        for (QLabel* text : shownWidgetsOf<QLabel>())
            if (text->text() == label)
                return [] {};
    return {};
}

// What `tap` can find on screen now, for a failing test's message.
QStringList testControlLabels()
{
    QStringList out;
    if (platform::AlertController* alert = platform::AlertController::topAlert())
        out << alert->actionTitles();
    for (QAbstractButton* button : shownWidgetsOf<QAbstractButton>())
        out << (button->text().isEmpty() ? button->objectName() : button->text() + '/' + button->objectName());
    for (platform::TabBar* bar : shownWidgetsOf<platform::TabBar>())
        for (platform::TabBarItem* item : bar->items())
            out << item->title();
    for (platform::TableView* table : shownWidgetsOf<platform::TableView>())
        for (int s = 0; s < table->numberOfSections(); ++s)
            for (int r = 0; r < table->numberOfRowsInSection(s); ++r)
                out << table->cellForRowAtIndexPath({s, r}).text;
    return out;
}

} // namespace

CTestControl* CTestControl::startFromEnvironment(QObject* parent)
{
    const QString name = qEnvironmentVariable("TARNVEL_TEST_CONTROL");
    if (name.isEmpty())
        return nullptr;
    auto* control = new CTestControl(parent);
    control->m_Socket->connectToServer(name);
    return control;
}

CTestControl::CTestControl(QObject* parent) : QObject(parent), m_Socket(new QLocalSocket(this))
{
    connect(m_Socket, &QLocalSocket::readyRead, this, [this] {
        while (m_Socket->canReadLine())
            m_Socket->write(answer(m_Socket->readLine().trimmed()) + '\n');
    });
}

QByteArray CTestControl::answer(const QByteArray& line)
{
    const qsizetype space = line.indexOf(' ');
    const QByteArray command = space < 0 ? line : line.left(space);
    const QString label = space < 0 ? QString() : QString::fromUtf8(line.mid(space + 1));
    bool moving = false;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* win = qobject_cast<platform::Window*>(top); win && win->isInTransition())
            moving = true;
    if (command == "labels")
        return (QStringList(moving ? QStringLiteral("(moving)") : QString()) + testControlLabels())
            .join(QStringLiteral(" | "))
            .toUtf8()
            .replace('\n', ' ');
    if (command == "clipboard") {
        // Owning the clipboard lets a benchmark time the event loop from
        // outside: the owner answers each request for it there.
        QApplication::clipboard()->setText(QStringLiteral("tarnvel"));
        return "ok";
    }
    if (command == "message") {
        const platform::AlertController* alert = platform::AlertController::topAlert();
        return alert && alert->isOnScreen() ? alert->message().toUtf8().replace('\n', ' ') : QByteArray();
    }
    if (moving)
        return "no";
    if (command == "tap" || command == "shown") {
        const std::function<void()> act = testControlTarget(label, command == "shown");
        if (!act)
            return "no";
        if (command == "tap")
            act();
        return "ok";
    }
    if (command == "rows") {
        // The row count of each shown list, in creation order.
        QByteArrayList counts;
        for (platform::TableView* table : shownWidgetsOf<platform::TableView>()) {
            qsizetype n = 0;
            for (int s = 0; s < table->numberOfSections(); ++s)
                n += table->numberOfRowsInSection(s);
            counts << QByteArray::number(n);
        }
        return counts.join(' ');
    }
    return "no";
}
