// Opening a 1.3 MB Python file: in the single-file page against in a tab of
// the code editor, in the same run. The IDE screen on a pad; a page is opened
// over the editor (as the file manager opens it) and timed until the file's
// text is in its code view, painted, and its last visible line coloured;
// then ''' is typed near the top of the page's view, each keystroke timed
// on the main thread (the key and the paint after it), and undone; then the
// page is closed. A tab is opened the way the editor opens a file and timed
// the same way, then closed. The two alternate, the page first in even rounds.
#include "bench/BenchSupport.h"
#include "bench/IdeLaunch.h"
#include "bench/PaintWatch.h"
#include "editor/text/CCodeDocument.h"
#include "editor/screens/CEditFileController.h"
#include "editor/text/CLineNumTextView.h"
#include "editor/screens/CProgramTab.h"
#include "editor/screens/CTextEditController.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/shell/CMainController.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "app/TarnvelAppDelegate.h"
#include "platform/widgets/Application.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextLayout>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace benchsupport;

constexpr int kTimeoutMs = 60000;

// Time from open to the whole text in the view, per open (both ways).
std::vector<double> g_loaded;

constexpr qsizetype kFileBytes = 1300 * 1024;

// About 1.3 MB of ordinary Python: classes, functions, strings, comments.
QByteArray pythonFile()
{
    QByteArray out;
    for (int i = 0; out.size() < kFileBytes; ++i) {
        out += QStringLiteral("class Shape%1(object):\n"
                              "    \"\"\"A shape with an area, number %1.\"\"\"\n"
                              "    def __init__(self, width=%1, height=2.5):\n"
                              "        self.width = width  # the width\n"
                              "        self.height = height\n\n"
                              "    def area(self):\n"
                              "        return self.width * self.height + len('text %1')\n\n")
                   .arg(i)
                   .toUtf8();
    }
    return out;
}

// Outside exec() the event loop leaves objects let go with deleteLater
// alone; they go here as under the app's loop (the page's transition
// overlay would otherwise cover it for good).
bool deletingLater(bool condition)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return condition;
}

// The last paragraph with text inside the view has its colours (every
// such line of the file holds a coloured word).
bool lastVisibleLineColoured(QPlainTextEdit* view)
{
    const int height = view->viewport()->height();
    QTextBlock last;
    for (QTextBlock b = view->cursorForPosition(QPoint(0, 0)).block(); b.isValid(); b = b.next()) {
        if (view->cursorRect(QTextCursor(b)).top() > height)
            break;
        if (b.length() > 1)
            last = b;
    }
    return last.isValid() && last.layout() && !last.layout()->formats().isEmpty();
}

// Runs the event loop until the view shows the text, has painted it and
// its last visible line is coloured; the time since start in ms, or -1.
double untilPainted(QPlainTextEdit* view, const std::function<bool()>& loaded, const QElapsedTimer& t)
{
    if (!waitFor(loaded, kTimeoutMs))
        return -1;
    g_loaded.push_back(double(t.nsecsElapsed()) / 1e6);
    PaintWatch watch([view] { return !view->document()->isEmpty(); });
    view->viewport()->installEventFilter(&watch);
    view->viewport()->update();
    const bool painted =
        waitFor([&] { return deletingLater(watch.painted && lastVisibleLineColoured(view)); }, kTimeoutMs);
    view->viewport()->removeEventFilter(&watch);
    return painted ? double(t.nsecsElapsed()) / 1e6 : -1;
}

// Types ''' at the start of the view's second line; each key's main-thread
// time (the key event and the paint it asks for) goes to `keys`. The typing
// is undone after.
bool typeTripleQuote(QPlainTextEdit* view, std::vector<double> keys[3])
{
    view->setFocus();
    QTextCursor c = view->cursorForPosition(QPoint(4, view->fontMetrics().height() * 3 / 2));
    c.movePosition(QTextCursor::StartOfBlock);
    view->setTextCursor(c);
    settle(50);
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Apostrophe, Qt::NoModifier, QStringLiteral("'"));
        QCoreApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Apostrophe, Qt::NoModifier, QStringLiteral("'"));
        QCoreApplication::sendEvent(view, &release);
        QCoreApplication::sendPostedEvents();
        view->viewport()->repaint();
        keys[i].push_back(double(t.nsecsElapsed()) / 1e6);
        settle(30);
    }
    const bool typed = view->textCursor().block().text().startsWith(QStringLiteral("'''"));
    while (view->document()->isUndoAvailable())
        view->document()->undo();
    settle(50);
    return typed;
}

double openInPage(CTextEditController* editor, const QString& path, std::vector<double>* keys = nullptr)
{
    QElapsedTimer t;
    t.start();
    CUseOpForPubFuncs::showEditFileController(true, path, editor);
    CEditFileController* page = nullptr;
    if (!waitFor([&] { return (page = CEditFileController::getEditFileController()) && page->isViewLoaded(); },
                 kTimeoutMs))
        return -1;
    const double ms = untilPainted(page->m_EnterTextView()->getTextView(),
                                   [page] { return page->document() && page->document()->isLoaded(); }, t);
    const bool typed = !keys || (ms >= 0 && typeTripleQuote(page->m_EnterTextView()->getTextView(), keys));
    page->gotoBack();
    waitFor([editor] { return editor->presentedViewController() == nullptr; }, kTimeoutMs);
    settle(200);
    return typed ? ms : -1;
}

double openInTab(CTextEditController* editor, const QString& path)
{
    QElapsedTimer t;
    t.start();
    editor->changeOneFullPath(path, true);
    CProgramTab* tab = editor->selectedTab();
    if (!tab || tab->fullPath() != path)
        return -1;
    const double ms = untilPainted(tab->lineNumTextView()->getTextView(), [tab] { return tab->isLoaded(); }, t);
    editor->closeProgramTab(tab);
    settle(200);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    platform::Application::mapLargeAllocations();
    QApplication app(argc, argv);
    const PadScreens screens;
    QTemporaryDir files;
    const QString path = files.path() + QStringLiteral("/big.py");
    QFile out(path);
    const QByteArray bytes = pythonFile();
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        std::printf("could not write %s\n", qPrintable(path));
        return 1;
    }
    out.close();

    TarnvelAppDelegate delegate;
    CTextEditController* editor = benchsupport::launchIde(delegate);
    if (!editor)
        return 1;
    // Warm both ways once (fonts, highlighter, the file in the page cache).
    openInPage(editor, path);
    openInTab(editor, path);
    g_loaded.clear();

    const QByteArray loadAtStart = loadAverage();
    constexpr int kRounds = 9;
    std::vector<double> pages, tabs, keys[3];
    int missed = 0;
    for (int i = 0; i < kRounds; ++i) {
        double p = -1, b = -1;
        if (i % 2 == 0) {
            p = openInPage(editor, path, keys);
            b = openInTab(editor, path);
        } else {
            b = openInTab(editor, path);
            p = openInPage(editor, path, keys);
        }
        if (p < 0 || b < 0) {
            ++missed;
            continue;
        }
        pages.push_back(p);
        tabs.push_back(b);
    }
    std::printf("Opening a 1.3 MB Python file (%d rounds, both ways taking turns; median and worst; load average %s at\n"
                "the start, %s at the end)\n\n",
                kRounds, loadAtStart.constData(), loadAverage().constData());
    std::printf("IDE screen on a pad, %s (%lld bytes), open -> painted, last visible line coloured\n",
                qPrintable(QStringLiteral("big.py")), static_cast<long long>(bytes.size()));
    std::printf("  rounds that showed it: %d of %d\n", kRounds - missed, kRounds);
    auto line = [](const char* what, const std::vector<double>& v) {
        std::printf("  %-26s %9.2f ms (worst %.2f)\n", what, median(v),
                    v.empty() ? 0 : *std::max_element(v.begin(), v.end()));
    };
    line("single-file page", pages);
    std::printf("  %-26s (goal: at most 250 ms)\n", "");
    line("editor tab", tabs);
    line("(of which to text loaded)", g_loaded);
    std::printf("  ratio page / tab, round by round = %s (goal: at most 1.2)\n", medianWorst(ratios(pages, tabs), 3).constData());
    std::printf("\nTyping ''' near the top of the page's view, main-thread time per keystroke\n");
    std::vector<double> all;
    for (int i = 0; i < 3; ++i) {
        line(i == 0 ? "first '" : i == 1 ? "second '" : "third ' (opens a string)", keys[i]);
        all.insert(all.end(), keys[i].begin(), keys[i].end());
    }
    line("every keystroke", all);
    std::printf("  %-26s (goal: at most 16 ms)\n", "");

    delegate.willTerminate();
    return missed == 0 ? 0 : 1;
}
