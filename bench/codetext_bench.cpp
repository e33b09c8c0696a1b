// The code text system on a 1 MB, 40,000-line Python file: the tokeniser
// against Pygments' PythonLexer (/usr/bin/python3, same text, same run),
// open-to-coloured, a keystroke in the middle, and a search with thousands
// of matches. Prints a Markdown report.
#include "editor/CLanguageAnalysis.h"
#include "editor/CLineNumTextView.h"
#include "editor/CUITextViewHighlighting.h"
#include "editor/CYRTextStorage.h"
#include "editor/KOKeyboardRow.h"
#include "platform/Application.h"
#include "platform/PlatformPaths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString makeSource()
{
    QString s;
    s.reserve(1 << 20);
    int n = 0;
    for (int k = 0; s.size() < 1000000 || n < 40000; ++k) {
        const QString i = QString::number(k);
        const QStringList block = {
            "class Widget" + i + "(object):",
            "    '''A widget number " + i + ".",
            "    It keeps a value and a name.'''",
            "    def __init__(self, value=" + i + ", name='w" + i + "'):",
            "        self.value = value  # the value",
            "        self.name = name",
            "        total = 0x1F + 3.5e-2 * value",
            "        for x in range(10):",
            "            if x % 2 == 0 and not self.name:",
            "                total += x",
            "    def run(self, data):",
            "        result = [d for d in data if d > " + i + "]",
            "        print(\"running\", self.name, len(result))",
            "        return result",
            "",
        };
        for (const QString& line : block) {
            s += line;
            s += QLatin1Char('\n');
            ++n;
        }
        if (n >= 40000 && s.size() >= 1000000)
            break;
    }
    return s;
}

template <class F> double bestMs(int runs, F&& f)
{
    double best = 1e18;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::Application::mapLargeAllocations();
    QApplication app(argc, argv);
    QTemporaryDir home;
    platform::PlatformPaths::setHome(home.path());

    const QString source = makeSource();
    const int lines = int(source.count(QLatin1Char('\n')));
    const QString path = home.path() + "/big.py";
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(source.toUtf8());
    }

    // Tokeniser and parser alone.
    CParserUnitList list;
    const double ours = bestMs(5, [&] { CLanguageAnalysis::parseWhole(list, source); });

    // Pygments on the same text, timed inside the interpreter.
    QProcess py;
    py.start("/usr/bin/python3",
             {"-c",
              "import sys,time\nfrom pygments.lexers import PythonLexer\n"
              "t=open(sys.argv[1],encoding='utf-8').read()\nlx=PythonLexer()\nbest=1e9\n"
              "for _ in range(3):\n s=time.perf_counter();n=sum(1 for _ in lx.get_tokens(t));best=min(best,time.perf_counter()-s)\n"
              "print(best*1000)",
              path});
    py.waitForFinished(600000);
    const double pygments = QString::fromUtf8(py.readAllStandardOutput()).trimmed().toDouble();

    // Open to coloured.
    CLineNumTextView view;
    view.resize(900, 700);
    view.show();
    QElapsedTimer t;
    t.start();
    view.setText(source);
    view.getTextView()->syntaxTextStorage()->ensureColoured();
    QApplication::processEvents();
    const double open = t.nsecsElapsed() / 1e6;

    // Keystrokes in the middle (re-parse and re-colour happen inside the edit).
    CUITextViewHighlighting* tv = view.getTextView();
    const int mid = int(source.size() / 2);
    const int at = int(source.indexOf("total = 0", mid)) + 8;
    const int keys = 50;
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    // The edit alone: the storage re-parses and the highlighter re-colours.
    std::vector<double> editMs;
    for (int k = 0; k < keys; ++k) {
        QElapsedTimer kt;
        kt.start();
        QTextCursor c(tv->document());
        c.setPosition(at + k);
        c.insertText("7");
        editMs.push_back(kt.nsecsElapsed() / 1e6);
    }
    // A typed key: typing rules, edit, completion snapshot, bracket check.
    std::vector<double> keyMs;
    for (int k = 0; k < keys; ++k) {
        QElapsedTimer kt;
        kt.start();
        tv->userChange(at + keys + k, 0, "7");
        keyMs.push_back(kt.nsecsElapsed() / 1e6);
    }
    // The same key pressed on the keyboard and tapped on the code-key row,
    // alternately, events and all: both go through the view's edit path.
    KOKeyboardRow* row = KOKeyboardRow::applyToTextViewForEditCode(tv);
    QWidget* digits = row->keys().at(8); // its tap gives "0"
    const QPointF centre(digits->width() / 2.0, digits->height() / 2.0);
    std::vector<double> keyboardMs;
    std::vector<double> rowMs;
    for (int k = 0; k < keys; ++k) {
        tv->setSelectedRange(at + 2 * keys + 2 * k, 0);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0, Qt::NoModifier, QStringLiteral("0"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_0, Qt::NoModifier, QStringLiteral("0"));
        QElapsedTimer kt;
        kt.start();
        QApplication::sendEvent(tv, &press);
        QApplication::sendEvent(tv, &release);
        keyboardMs.push_back(kt.nsecsElapsed() / 1e6);

        tv->setSelectedRange(at + 2 * keys + 2 * k + 1, 0);
        QMouseEvent down(QEvent::MouseButtonPress, centre, digits->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, centre, digits->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        kt.start();
        QApplication::sendEvent(digits, &down);
        QApplication::sendEvent(digits, &up);
        rowMs.push_back(kt.nsecsElapsed() / 1e6);
    }
    const bool rowTyped = tv->plainText().mid(at + 2 * keys, 2 * keys) == QString(2 * keys, QLatin1Char('0'));
    // A keystroke inside a docstring that began on an earlier line.
    const int doc = int(source.indexOf("It keeps", mid));
    QElapsedTimer dt;
    dt.start();
    tv->userChange(doc, 0, "x");
    const double docKey = dt.nsecsElapsed() / 1e6;
    // Opening a triple quote turns the rest of the file into a string.
    QElapsedTimer qt;
    qt.start();
    tv->userChange(at, 0, "'''");
    const double quoteKey = qt.nsecsElapsed() / 1e6;
    tv->userChange(at, 3, "");

    // A common word with thousands of matches: search, then paint what is visible.
    QElapsedTimer st;
    st.start();
    tv->scrollToMatch("self", CYRTextViewForSearch::changeOptions(false), {0, tv->document()->characterCount() - 1});
    const double search = st.nsecsElapsed() / 1e6;
    const double paint = bestMs(5, [&] { tv->viewport()->grab(); });

    std::printf("# Code text benchmark\n\n");
    std::printf("Text: %lld UTF-16 units, %d lines, %lld parser units.\n\n", qint64(source.size()), lines,
                qint64(list.count()));
    std::printf("| measure | ms |\n|---|---|\n");
    std::printf("| tokenise + parse (ours) | %.1f |\n", ours);
    std::printf("| Pygments PythonLexer, same text | %.1f |\n", pygments);
    std::printf("| **ratio Pygments / ours** | **%.1fx** |\n", ours > 0 ? pygments / ours : 0.0);
    std::printf("| open to coloured (set text, parse, colour) | %.1f |\n", open);
    std::printf("| edit in the middle: re-parse + re-colour, median of %d | %.3f |\n", keys, median(editMs));
    std::printf("| typed key in the middle (rules, edit, completion, brackets), median of %d | %.3f |\n", keys,
                median(keyMs));
    std::printf("| key \"0\" in the middle pressed on the keyboard (key event), median of %d | %.3f |\n", keys,
                median(keyboardMs));
    std::printf("| key \"0\" in the middle tapped on the code-key row (press and release), median of %d | %.3f%s |\n",
                keys, median(rowMs), rowTyped ? "" : " (the row did not type!)");
    std::printf("| **ratio row / keyboard** | **%.2fx** |\n", median(rowMs) / median(keyboardMs));
    std::printf("| keystroke inside a multi-line docstring | %.3f |\n", docKey);
    std::printf("| typing ''' (rest of file becomes a string) | %.1f |\n", quoteKey);
    std::printf("| search \"self\" (%zu matches) | %.1f |\n", tv->sortedRanges().size(), search);
    std::printf("| paint with highlights (visible part) | %.2f |\n", paint);
    return 0;
}
