#include "app/CTestControl.h"

#include "appearance/CEReversibleAnimationController.h"

#include "editor/screens/CEditFileController.h"
#include "editor/text/CCodeDocument.h"
#include "console/screens/CConsoleController.h"
#include "console/screens/CLineNumTextViewForConsole.h"
#include "editor/screens/CProgramTab.h"
#include "editor/screens/CTextEditController.h"
#include "editor/text/CLineNumTextView.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "editor/text/CYRTextStorage.h"
#include "appearance/CMBProgressHUD.h"
#include "files/screens/GIAccordionViewController.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/shell/CMainController.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/core/Device.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/TabBar.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/Window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLocalSocket>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <QTextBlock>
#include <QTextLayout>
#include <QScrollBar>
#include <QStringList>
#include <QTextCursor>
#include <QWindow>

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

// The text view of the file page, else of the code editor's selected tab
// (where a file of the browser beside it opens); `loaded` tells whether its
// file is loaded.
CYRTextView* testControlPageView(bool& loaded)
{
    if (CEditFileController* page = CEditFileController::getEditFileController()) {
        if (!page->isViewLoaded() || !page->m_EnterTextView())
            return nullptr;
        loaded = page->document() && page->document()->isLoaded() && !page->isInsertingText();
        return page->m_EnterTextView()->getTextView();
    }
    CTextEditController* editor = CControllerManager::getTextEditController();
    CProgramTab* tab = editor ? editor->selectedTab() : nullptr;
    if (!tab || !tab->lineNumTextView())
        return nullptr;
    loaded = tab->document() && tab->isLoaded();
    return tab->lineNumTextView()->getTextView();
}

// Whether the view shows its whole file with its colours: parsed to its end
// and its last shown line with text coloured.
bool textViewColoured(CYRTextView* view)
{
    const CYRTextStorage* storage = view->syntaxTextStorage();
    if (!view->isVisible() || storage->parsedTo() < storage->string().size())
        return false;
    // A line too long to colour keeps the text colour.
    QTextBlock last;
    bool shown = false;
    for (QTextBlock b = view->cursorForPosition(QPoint(0, 0)).block(); b.isValid(); b = b.next()) {
        if (view->cursorRect(QTextCursor(b)).top() > view->viewport()->height())
            break;
        shown = true;
        if (b.length() > 1 && !storage->inUncolouredLongLine(b))
            last = b;
    }
    if (!last.isValid())
        return shown;
    return last.layout() && !last.layout()->formats().isEmpty();
}

// Whether the page's view shows its whole file coloured, and its viewport
// was last drawn so: the colours on screen. The first question about a view
// starts watching it (and has it drawn again).
bool testControlPageColoured()
{
    bool loaded = false;
    CYRTextView* view = testControlPageView(loaded);
    if (!view)
        return false;
    struct Watch : QObject {
        explicit Watch(CYRTextView* v) : QObject(v), view(v)
        {
            setObjectName(QStringLiteral("colouredWatch"));
            v->viewport()->installEventFilter(this);
        }
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                bool loaded = false;
                colouredWhenDrawn = testControlPageView(loaded) == view && loaded && textViewColoured(view);
            }
            return false;
        }
        CYRTextView* view;
        bool colouredWhenDrawn = false;
    };
    auto* watch = static_cast<Watch*>(view->findChild<QObject*>(QStringLiteral("colouredWatch"), Qt::FindDirectChildrenOnly));
    if (!watch) {
        watch = new Watch(view);
        view->viewport()->update();
    }
    return loaded && textViewColoured(view) && watch->colouredWhenDrawn;
}

// Whether the text editor with the keys has `text` just before its cursor
// and has been drawn since its text last changed: a typed key shown.
bool typedAndDrawn(const QString& text)
{
    static QPointer<QPlainTextEdit> watched;
    static bool drawn = false;
    auto* editor = qobject_cast<QPlainTextEdit*>(QApplication::focusWidget());
    if (!editor || !editor->isVisible())
        return false;
    if (editor != watched) {
        struct PaintWatch : QObject {
            using QObject::QObject;
            bool eventFilter(QObject* view, QEvent* event) override
            {
                if (watched && view == watched->viewport() && event->type() == QEvent::Paint)
                    drawn = true;
                return false;
            }
        };
        watched = editor;
        drawn = false;
        editor->viewport()->installEventFilter(new PaintWatch(editor));
        QObject::connect(editor, &QPlainTextEdit::textChanged, editor, [editor] {
            if (editor == watched)
                drawn = false;
        });
        editor->viewport()->update();
    }
    if (!drawn)
        return false;
    QTextCursor before = editor->textCursor();
    before.clearSelection();
    before.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, int(text.size()));
    return before.selectedText() == text;
}

// Notes the reload count of a list at each paint of its viewport.
struct ListPaintWatch : QObject {
    explicit ListPaintWatch(platform::TableView* t) : QObject(t), table(t)
    {
        setObjectName(QStringLiteral("drawnWatch"));
        t->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            paintedAfter = table->reloadCount();
        return false;
    }
    static ListPaintWatch* of(platform::TableView* t)
    {
        return static_cast<ListPaintWatch*>(t->findChild<QObject*>(QStringLiteral("drawnWatch"), Qt::FindDirectChildrenOnly));
    }
    platform::TableView* table;
    quint64 paintedAfter = ~quint64(0);
};

// Whether the list has been drawn since it was last reloaded. The first
// question about a list starts watching it (and has it drawn again).
bool listDrawn(platform::TableView* table)
{
    ListPaintWatch* watch = ListPaintWatch::of(table);
    if (!watch) {
        watch = new ListPaintWatch(table);
        table->viewport()->update();
    }
    return watch->paintedAfter == table->reloadCount();
}

// Whether a reader's page is shown with its picture and was drawn so. The
// first question about a page starts watching it (and has it drawn again).
// Whether a web page titled `title` is on the screen: a web view showing it
// lies on the top screen, no busy sign over it, and the screen's pixels
// there (read back from the window system) are not of one colour.
bool webPageDrawn(const QString& title)
{
    for (QWidget* view : shownWidgetsOf<QWidget>()) {
        if (!view->inherits("QWebEngineView") || view->property("title").toString() != title)
            continue;
        for (CMBProgressHUD* busy : shownWidgetsOf<CMBProgressHUD>())
            if (busy->isVisible())
                return false;
        QScreen* screen = view->screen();
        if (!screen)
            return false;
        const QPoint at = view->mapTo(view->window(), QPoint(0, 0));
        const QImage shown = screen->grabWindow(view->window()->winId(), at.x(), at.y(), view->width(),
                                                qMin(view->height(), 240)).toImage();
        if (shown.isNull())
            return false;
        const QRgb first = shown.pixel(0, 0);
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != first)
                    return true;
        return false;
    }
    return false;
}

bool readerPageDrawn()
{
    struct Watch : QObject {
        explicit Watch(QWidget* p) : QObject(p), page(p)
        {
            setObjectName(QStringLiteral("pageWatch"));
            p->installEventFilter(this);
        }
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                shownWhenDrawn = page->property("pageShown").toBool();
            return false;
        }
        QWidget* page;
        bool shownWhenDrawn = false;
    };
    for (QWidget* page : shownWidgetsOf<QWidget>()) {
        if (!page->inherits("ReaderContentView"))
            continue;
        auto* watch = static_cast<Watch*>(page->findChild<QObject*>(QStringLiteral("pageWatch"), Qt::FindDirectChildrenOnly));
        if (!watch) {
            watch = new Watch(page);
            page->update();
        }
        return page->property("pageShown").toBool() && watch->shownWhenDrawn;
    }
    return false;
}

// Once the progress indicator hides, the lists of its window count as drawn
// only after a paint without it.
void undrawListsWhenHidden(CMBProgressHUD* hud)
{
    struct Watch : QObject {
        explicit Watch(CMBProgressHUD* h) : QObject(h)
        {
            setObjectName(QStringLiteral("hideWatch"));
            h->installEventFilter(this);
        }
        bool eventFilter(QObject* hud, QEvent* event) override
        {
            if (event->type() == QEvent::Hide)
                if (QWidget* win = static_cast<QWidget*>(hud)->window())
                    for (platform::TableView* table : win->findChildren<platform::TableView*>())
                        if (ListPaintWatch* watch = ListPaintWatch::of(table))
                            watch->paintedAfter = ~quint64(0);
            return false;
        }
    };
    if (!hud->findChild<QObject*>(QStringLiteral("hideWatch"), Qt::FindDirectChildrenOnly))
        new Watch(hud);
}

// Where a click reaches the list row with this text, "<x> <y>": the centre
// of the row, or of its shown part when only a row shown whole counts.
QByteArray rowClickPoint(const QString& label, bool whole)
{
    for (platform::TableView* table : shownWidgetsOf<platform::TableView>())
        for (int s = 0; s < table->numberOfSections(); ++s)
            for (int r = 0; r < table->numberOfRowsInSection(s); ++r) {
                // Rows out of view first, by place alone: making each row's
                // cell (its icon read from disk) held a list of 10,000 rows
                // for a second.
                const QRect all = table->rectForRowAtIndexPath({s, r});
                const QRect shown = all & table->viewport()->rect();
                if (whole ? shown.isEmpty() || shown.height() != all.height()
                          : !table->viewport()->rect().contains(all.center()))
                    continue;
                if (table->cellForRowAtIndexPath({s, r}).text != label)
                    continue;
                const QPoint centre = table->viewport()->mapToGlobal(whole ? shown.center() : all.center());
                QWidget* hit = QApplication::widgetAt(centre);
                if (hit == table->viewport() || table->viewport()->isAncestorOf(hit))
                    return QByteArray::number(centre.x()) + ' ' + QByteArray::number(centre.y());
            }
    return "no";
}

// The console's text view, when the console is made.
CUITextViewHighlighting* consoleTextView()
{
    CConsoleController* console = CControllerManager::getConsoleController();
    CLineNumTextViewForConsole* field = console ? console->m_EnterTextView() : nullptr;
    return field ? field->getTextView() : nullptr;
}

// Whether the console's viewport has been drawn since its text last grew or
// shrank and its view last moved (colours coming later do not count). The first question starts watching it (and has it
// drawn again).
bool consoleDrawn(CUITextViewHighlighting* view)
{
    struct Watch : QObject {
        explicit Watch(CUITextViewHighlighting* v) : QObject(v), view(v)
        {
            setObjectName(QStringLiteral("drawnWatch"));
            v->viewport()->installEventFilter(this);
        }
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                length = view->document()->characterCount();
                top = view->verticalScrollBar()->value();
            }
            return false;
        }
        CUITextViewHighlighting* view;
        int length = -1;
        int top = -1;
    };
    auto* watch = static_cast<Watch*>(view->findChild<QObject*>(QStringLiteral("drawnWatch"), Qt::FindDirectChildrenOnly));
    if (!watch) {
        watch = new Watch(view);
        view->viewport()->update();
    }
    return watch->length == view->document()->characterCount() && watch->top == view->verticalScrollBar()->value();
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
    // The windows, not every widget (a benchmark asks every few ms).
    bool moving = false;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (auto* win = window->handle() ? qobject_cast<platform::Window*>(QWidget::find(window->winId())) : nullptr;
            win && win->isInTransition())
            moving = true;
    if (command == "labels")
        return (QStringList(moving ? QStringLiteral("(moving)") : QString()) + testControlLabels())
            .join(QStringLiteral(" | "))
            .toUtf8()
            .replace('\n', ' ');
    if (command == "clipboard") {
        // Owning the clipboard lets a benchmark time the event loop from
        // outside: the owner answers each request for it there. It offers
        // no format: the list of a format's names takes a round trip to the
        // X server for each request (Qt asks the server for the format's
        // atom every time), and the main thread then waits for the server
        // instead of answering from its own event loop.
        QApplication::clipboard()->setMimeData(new QMimeData);
        return "ok";
    }
    if (command == "open") {
        CTextEditController* editor = CControllerManager::getTextEditController();
        if (!editor)
            return "no";
        editor->chooseOneFullPath(label, true);
        return "ok";
    }
    if (command == "editpage") {
        // The single-file page over the editor, as the console and web pages
        // show a file.
        CTextEditController* editor = CControllerManager::getTextEditController();
        if (!editor)
            return "no";
        CUseOpForPubFuncs::showEditFileController(true, label, editor);
        return "ok";
    }
    if (command == "page") {
        CEditFileController* page = CEditFileController::getEditFileController();
        if (!page || !page->isViewLoaded() || !page->view()->isVisible() || !page->document())
            return "none";
        return QByteArray(page->lender() ? "lent" : "own") + (page->document()->isLoaded() ? " loaded" : " loading");
    }
    if (command == "tab") {
        CTextEditController* editor = CControllerManager::getTextEditController();
        CProgramTab* tab = editor ? editor->selectedTab() : nullptr;
        if (!tab)
            return {};
        return tab->fullPath().toUtf8() + (tab->isLoaded() ? " loaded" : " loading")
            + (tab->document()->isModified() ? " changed" : " saved");
    }
    if (command == "message") {
        const platform::AlertController* alert = platform::AlertController::topAlert();
        return alert && alert->isOnScreen() ? alert->message().toUtf8().replace('\n', ' ') : QByteArray();
    }
    if (command == "close") {
        // The window's close button.
        QWidget* window = platform::Device::mainWindow();
        if (!window)
            return "no";
        window->close();
        return "ok";
    }
    if (command == "moving")
        return moving ? "ok" : "no";
    if (command == "coloured")
        return !moving && testControlPageColoured() ? "ok" : "no";
    // Asked while a transition runs too: the key is drawn when the frame on
    // screen holds it.
    if (command == "typed")
        return typedAndDrawn(label) && CEReversibleAnimationController::newScreenShown() ? "ok" : "no";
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
    if (command == "where") {
        // Where a click reaches a shown button: its centre, "<x> <y>", when
        // nothing covers it there.
        for (QAbstractButton* button : shownWidgetsOf<QAbstractButton>())
            if (button->isEnabled() && (button->text() == label || button->objectName() == label)) {
                const QPoint centre = button->mapToGlobal(button->rect().center());
                QWidget* hit = QApplication::widgetAt(centre);
                if (hit == button || button->isAncestorOf(hit))
                    return QByteArray::number(centre.x()) + ' ' + QByteArray::number(centre.y());
            }
        // Else the centre of a tab of the main tab bar with that title.
        if (CMainController* tabs = CControllerManager::getMainController())
            if (platform::TabBar* bar = tabs->tabBar(); bar && bar->isVisible() && !tabs->presentedViewController()) {
                const QList<platform::TabBarItem*> items = bar->items();
                for (int i = 0; i < items.size(); ++i)
                    if (items[i]->title() == label) {
                        const QPoint centre = bar->mapToGlobal(bar->itemRect(i).center());
                        if (QApplication::widgetAt(centre) == bar)
                            return QByteArray::number(centre.x()) + ' ' + QByteArray::number(centre.y());
                    }
            }
        // Else the centre of a list row shown with that text.
        return rowClickPoint(label, false);
    }
    if (command == "whererow")
        return rowClickPoint(label, true);
    if (command == "webdrawn")
        return !moving && webPageDrawn(label) ? "ok" : "no";
    if (command == "pagedrawn")
        return readerPageDrawn() ? "ok" : "no";
    if (command == "scratch") {
        CTextEditController* editor = CControllerManager::getTextEditController();
        CProgramTab* tab = editor ? editor->selectedTab() : nullptr;
        if (!tab || !tab->lineNumTextView())
            return "no";
        tab->lineNumTextView()->setText(QString(label).replace(QStringLiteral("\\n"), QStringLiteral("\n")));
        return "ok";
    }
    if (command == "consoletail") {
        // The console's last characters (newlines as \n), after "shown " when
        // its end is in view.
        CUITextViewHighlighting* view = consoleTextView();
        if (!view)
            return "no";
        const QString& text = view->syntaxTextStorage()->string();
        QTextCursor end(view->document());
        end.movePosition(QTextCursor::End);
        const bool shown = view->isVisible() && consoleDrawn(view)
            && view->viewport()->rect().intersects(view->cursorRect(end));
        return (shown ? "shown " : "hidden ") + text.right(label.toInt()).replace('\n', QStringLiteral("\\n")).toUtf8();
    }
    if (command == "consolesize") {
        // The console's text area in columns and rows of its font.
        CUITextViewHighlighting* view = consoleTextView();
        if (!view)
            return "no";
        const QFontMetricsF metrics(view->font());
        const double margin = 2 * view->document()->documentMargin();
        return QByteArray::number(int((view->viewport()->width() - margin) / metrics.horizontalAdvance(QLatin1Char('0'))))
            + ' ' + QByteArray::number(int((view->viewport()->height() - margin) / metrics.lineSpacing()));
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
    if (command == "drawnrows") {
        // "busy" while a file list's search results are still coming or a
        // progress indicator is up; else the row count of each shown list,
        // "-" for one not drawn since it was last reloaded (or since the
        // indicator went).
        for (CMBProgressHUD* hud : shownWidgetsOf<CMBProgressHUD>()) {
            undrawListsWhenHidden(hud);
            return "busy";
        }
        QByteArrayList counts;
        for (platform::TableView* table : shownWidgetsOf<platform::TableView>()) {
            if (auto* files = dynamic_cast<GIAccordionViewController*>(table->dataSource());
                files && files->isMakingSearchRows())
                return "busy";
            qsizetype n = 0;
            for (int s = 0; s < table->numberOfSections(); ++s)
                n += table->numberOfRowsInSection(s);
            counts << (listDrawn(table) ? QByteArray::number(n) : QByteArray("-"));
        }
        return counts.join(' ');
    }
    return "no";
}
