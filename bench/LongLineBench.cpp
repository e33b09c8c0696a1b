// One round of the long-line benchmark, run by bench/longline_bench.py under
// a private Xvfb: the IDE screen on a pad opens the file given (one long
// line) in an editor tab and goes through the user's steps, each between
// two lines on stdout that the script reads:
//   phase NAME begin SECONDS
//   phase NAME end SECONDS ok|failed
// (CLOCK_MONOTONIC seconds, Python's time.monotonic()). The script times the
// main thread from outside meanwhile: the app owns the clipboard, and the
// script asks for its TARGETS every 5 ms.
// Steps: open (until the text is painted), colour (until the parse behind
// the display is done and the shown paragraphs have their colours), scroll
// (the scroll bar dragged to the end in 20 moves, each painted), type (ten
// keys at the end of the long line, each painted), then the typing is
// undone and the tab closed.
#include "bench/BenchSupport.h"
#include "bench/IdeLaunch.h"
#include "bench/PaintWatch.h"
#include "editor/screens/CProgramTab.h"
#include "editor/screens/CTextEditController.h"
#include "editor/text/CLineNumTextView.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "editor/text/CYRTextStorage.h"
#include "app/TarnvelAppDelegate.h"
#include "platform/widgets/Application.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>

#include <cstdio>
#include <ctime>

namespace {

using namespace benchsupport;

constexpr int kTimeoutMs = 120000;

double monotonicSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void phase(const char* name, const char* what, bool ok = true)
{
    if (std::string_view(what) == "begin")
        std::printf("phase %s begin %.6f\n", name, monotonicSeconds());
    else
        std::printf("phase %s end %.6f %s\n", name, monotonicSeconds(), ok ? "ok" : "failed");
    std::fflush(stdout);
}

// Runs the event loop until the view has painted once more.
bool painted(QPlainTextEdit* view)
{
    PaintWatch watch([] { return true; });
    view->viewport()->installEventFilter(&watch);
    view->viewport()->update();
    const bool ok = waitFor([&] { return watch.painted; }, kTimeoutMs);
    view->viewport()->removeEventFilter(&watch);
    return ok;
}

bool shownParagraphsColoured(CUITextViewHighlighting* view)
{
    CYRTextStorage* storage = view->syntaxTextStorage();
    if (storage->parsedTo() < storage->string().size())
        return false;
    const int height = view->viewport()->height();
    for (QTextBlock b = view->cursorForPosition(QPoint(0, 0)).block(); b.isValid(); b = b.next()) {
        if (view->cursorRect(QTextCursor(b)).top() > height)
            break;
        if (b.length() > 1 && !storage->inUncolouredLongLine(b) && b.layout()->formats().isEmpty())
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    platform::Application::mapLargeAllocations();
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const PadScreens screens;
    TarnvelAppDelegate delegate;
    CTextEditController* editor = launchIde(delegate);
    if (!editor)
        return 1;
    QGuiApplication::clipboard()->setText(QStringLiteral("probe"));
    settle(300);
    std::printf("ready\n");
    std::fflush(stdout);
    settle(300);

    bool ok = true;
    phase("open", "begin");
    editor->changeOneFullPath(path, true);
    CProgramTab* tab = editor->selectedTab();
    ok = tab && tab->fullPath() == path;
    CUITextViewHighlighting* view = ok ? tab->lineNumTextView()->getTextView() : nullptr;
    if (ok) {
        PaintWatch watch([view] { return !view->document()->isEmpty(); });
        view->viewport()->installEventFilter(&watch);
        ok = waitFor([&] { return tab->isLoaded() && watch.painted; }, kTimeoutMs);
        view->viewport()->removeEventFilter(&watch);
    }
    phase("open", "end", ok);
    if (!ok)
        return 1;

    phase("colour", "begin");
    ok = waitFor([&] { return shownParagraphsColoured(view); }, kTimeoutMs);
    phase("colour", "end", ok);
    settle(300);

    phase("scroll", "begin");
    QScrollBar* bar = view->verticalScrollBar();
    for (int i = 1; i <= 20 && ok; ++i) {
        bar->setValue(int(qint64(bar->maximum()) * i / 20));
        ok = painted(view);
    }
    phase("scroll", "end", ok && bar->value() == bar->maximum());
    settle(300);

    // The end of the first line (the long one).
    CYRTextStorage* storage = view->syntaxTextStorage();
    const qsizetype lineEnd = storage->lineRangeAt(0).second - 1;
    view->setFocus();
    view->setSelectedRange(lineEnd, 0);
    settle(300);
    phase("type", "begin");
    for (int i = 0; i < 10 && ok; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
        QCoreApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
        QCoreApplication::sendEvent(view, &release);
        ok = painted(view);
        settle(30);
    }
    ok = ok && storage->string().mid(lineEnd, 10) == QString(10, QLatin1Char('b'));
    phase("type", "end", ok);
    settle(300);

    while (view->document()->isUndoAvailable())
        view->document()->undo();
    editor->closeProgramTab(tab);
    settle(200);
    delegate.willTerminate();
    return ok ? 0 : 1;
}
