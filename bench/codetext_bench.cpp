// The code text system on a 1 MB, 40,000-line Python file: the tokeniser
// against Pygments' PythonLexer (/usr/bin/python3, same text, same run,
// taking turns), open-to-coloured, keystrokes in the middle, and a search
// with thousands of matches. Every figure is the median and the worst of
// its runs. Prints a Markdown report.
#include "bench/BenchSupport.h"
#include "editor/engine/CLanguageAnalysis.h"
#include "editor/text/CLineNumTextView.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "editor/text/CYRTextStorage.h"
#include "editor/text/KOKeyboardRow.h"
#include "platform/widgets/Application.h"
#include "platform/core/PlatformPaths.h"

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
#include <memory>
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

constexpr int kRuns = 5;

template <class F> double timeMs(F&& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double worst(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// "median / worst" of milliseconds.
QByteArray mw(const std::vector<double>& v, int decimals = 1)
{
    return QByteArray::number(median(v), 'f', decimals) + " / " + QByteArray::number(worst(v), 'f', decimals);
}

// One PythonLexer pass over the file, timed inside the interpreter.
double pygmentsOnce(const QString& path)
{
    QProcess py;
    py.start("/usr/bin/python3",
             {"-c",
              "import sys,time\nfrom pygments.lexers import PythonLexer\n"
              "t=open(sys.argv[1],encoding='utf-8').read()\nlx=PythonLexer()\n"
              "s=time.perf_counter();n=sum(1 for _ in lx.get_tokens(t))\nprint((time.perf_counter()-s)*1000)",
              path});
    py.waitForFinished(600000);
    return QString::fromUtf8(py.readAllStandardOutput()).trimmed().toDouble();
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

    // Tokeniser and parser alone, taking turns with Pygments.
    CParserUnitList list;
    std::vector<double> ours, pygments, ratios;
    for (int r = 0; r < kRuns; ++r) {
        ours.push_back(timeMs([&] { CLanguageAnalysis::parseWhole(list, source); }));
        pygments.push_back(pygmentsOnce(path));
        ratios.push_back(pygments.back() / ours.back());
    }

    // Open to coloured, in a fresh view each time; the last one stays.
    std::vector<double> open;
    std::unique_ptr<CLineNumTextView> shown;
    for (int r = 0; r < kRuns; ++r) {
        shown = std::make_unique<CLineNumTextView>();
        CLineNumTextView& view = *shown;
        view.resize(900, 700);
        view.show();
        open.push_back(timeMs([&] {
            view.setText(source);
            view.getTextView()->syntaxTextStorage()->ensureColoured();
            QApplication::processEvents();
        }));
    }
    CLineNumTextView& view = *shown;

    // Keystrokes in the middle (re-parse and re-colour happen inside the edit).
    CUITextViewHighlighting* tv = view.getTextView();
    const int mid = int(source.size() / 2);
    const int at = int(source.indexOf("total = 0", mid)) + 8;
    const int keys = 50;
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
    std::vector<double> docKey, quoteKey, search, paint;
    for (int r = 0; r < kRuns; ++r) {
        docKey.push_back(timeMs([&] { tv->userChange(doc + r, 0, "x"); }));
        // Opening a triple quote turns the rest of the file into a string; shown
        // until its visible lines are painted.
        quoteKey.push_back(timeMs([&] {
            tv->userChange(at, 0, "'''");
            tv->viewport()->repaint();
        }));
        tv->userChange(at, 3, "");
        tv->viewport()->repaint();
    }
    // A common word with thousands of matches: search, then paint what is visible.
    for (int r = 0; r < kRuns; ++r) {
        // The view keeps a running search of the same word as it is.
        tv->resetSearch();
        search.push_back(timeMs([&] {
            tv->scrollToMatch("self", CYRTextViewForSearch::changeOptions(false),
                              {0, tv->document()->characterCount() - 1});
        }));
        paint.push_back(timeMs([&] { tv->viewport()->grab(); }));
    }

    std::printf("# Code text benchmark\n\n");
    std::printf("Text: %lld UTF-16 units, %d lines, %lld parser units. Load average %s. Median / worst of %d runs "
                "(keys: of %d); the tokeniser and Pygments take turns.\n\n",
                qint64(source.size()), lines, qint64(list.count()), benchsupport::loadAverage().constData(), kRuns,
                keys);
    std::printf("| measure | ms, median / worst | goal |\n|---|---|---|\n");
    std::printf("| tokenise + parse (ours) | %s | |\n", mw(ours).constData());
    std::printf("| Pygments PythonLexer, same text | %s | |\n", mw(pygments).constData());
    std::vector<double> inverse;
    for (const double r : ratios)
        inverse.push_back(-r);
    std::printf("| **ratio Pygments / ours** (median / worst run) | **%.1fx / %.1fx** | |\n", median(ratios),
                -worst(inverse));
    std::printf("| open to coloured (set text, parse, colour all) | %s | <= 250 |\n", mw(open).constData());
    std::printf("| edit in the middle: re-parse + re-colour | %s | |\n", mw(editMs, 3).constData());
    std::printf("| typed key in the middle (rules, edit, completion, brackets) | %s | <= 16 |\n",
                mw(keyMs, 3).constData());
    std::printf("| key \"0\" in the middle pressed on the keyboard (key event) | %s | |\n", mw(keyboardMs, 3).constData());
    std::printf("| key \"0\" in the middle tapped on the code-key row (press and release) | %s%s | |\n",
                mw(rowMs, 3).constData(), rowTyped ? "" : " (the row did not type!)");
    std::vector<double> rowRatios;
    for (size_t i = 0; i < std::min(rowMs.size(), keyboardMs.size()); ++i)
        rowRatios.push_back(rowMs[i] / keyboardMs[i]);
    std::printf("| **ratio row / keyboard**, key by key (median / worst) | **%.2fx / %.2fx** | |\n", median(rowRatios),
                worst(rowRatios));
    std::printf("| keystroke inside a multi-line docstring | %s | <= 16 |\n", mw(docKey, 3).constData());
    std::printf("| typing ''' (rest of file becomes a string), to the visible lines painted | %s | <= 16 |\n",
                mw(quoteKey).constData());
    std::printf("| search \"self\" (%zu matches) | %s | |\n", tv->sortedRanges().size(), mw(search).constData());
    std::printf("| paint with highlights (visible part) | %s | |\n", mw(paint, 2).constData());
    return 0;
}
