#include "console/screens/CLineNumTextViewForRunner.h"

#include "console/engine/CUseTextPopBase.h"
#include "editor/engine/CImageTextAttachment.h"
#include "editor/engine/CRtTextManager.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "editor/text/CYRTextStorage.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/core/MainThread.h"
#include "platform/core/MemoryPages.h"
#include "platform/core/TextScan.h"

#include <QEvent>
#include <QLocale>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <malloc.h>

using platform::MainThread;
using platform::MemoryPages;
namespace TextScan = platform::TextScan;

namespace {
// The heap is trimmed after this long without output.
constexpr int kGiveBackMs = 3000;
constexpr qint64 kGiveBackBelowUnits = 1024 * 1024;
} // namespace

CLineNumTextViewForRunner::CLineNumTextViewForRunner(QWidget* parent, RunnerQuery runner)
    : CLineNumTextView(parent), m_Runner(runner)
{
    // Undo could take output back out of the text; it also would keep every
    // chunk of a long run.
    m_TextView->document()->setUndoRedoEnabled(false);
    m_TextView->syntaxTextStorage()->keepTextCapacity(true);
    m_TextView->setCenterOnScroll(false);
    m_TextView->viewport()->installEventFilter(this);
    m_TextView->installEventFilter(this);
    // Joined output takes its true rows only once laid out, which painting
    // does for what it shows: the range grows after the scroll to the end.
    // The view follows the end until the reader scrolls away from it.
    QScrollBar* bar = m_TextView->verticalScrollBar();
    connect(bar, &QAbstractSlider::actionTriggered, this,
            [this, bar] { m_FollowEnd = bar->sliderPosition() == bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (!m_FollowEnd || m_FollowEndPending || bar->value() == maximum)
            return;
        // Not in the middle of a layout or a paint.
        m_FollowEndPending = true;
        MainThread::after(
            this, 0,
            [this] {
                m_FollowEndPending = false;
                if (m_FollowEnd)
                    scrollToEnd();
            },
            QStringLiteral("followEnd"));
    });
}

// The text view outlives this part of the object: its scroll bar may still
// change range while the widget is taken down (a focus change lays it out).
CLineNumTextViewForRunner::~CLineNumTextViewForRunner()
{
    m_TextView->verticalScrollBar()->disconnect(this);
    holdFreedPages(false);
}

void CLineNumTextViewForRunner::holdFreedPages(bool hold)
{
    if (hold == m_HoldsFreedPages)
        return;
    m_HoldsFreedPages = hold;
    if (hold) {
        MemoryPages::holdFreedPages();
    } else {
        MemoryPages::releaseFreedPages();
        m_HeapRoomKept = false;
    }
}

qint64 CLineNumTextViewForRunner::runnerBoundary() const
{
    const CUseTextPopBase* runner = m_Runner();
    return runner ? runner->getEnterStartCopyTextLeng() : 0;
}

bool CLineNumTextViewForRunner::runnerArmed() const
{
    const CUseTextPopBase* runner = m_Runner();
    return runner && runner->getEnterCharStartOrEnd();
}

qint64 CLineNumTextViewForRunner::textLength() const
{
    return m_TextView->document()->characterCount() - 1;
}

void CLineNumTextViewForRunner::appendOutput(const QString& text)
{
    if (text.isEmpty())
        return;
    CYRTextStorage* storage = m_TextView->syntaxTextStorage();
    // The document keeps its text in a buffer that it compacts into a new
    // block whenever the old one is nearly full, then grows again: under a
    // flood of output that happens every few hundred thousand lines, and
    // each new block would fault in fresh pages, one by one, on this thread.
    // The blocks come from the heap instead, reusing the pages of the ones
    // freed before them, which the view keeps while it has output.
    holdFreedPages(true);
    const MemoryPages::ReuseScope reuse;
    storage->appendText(text);
    m_SinceOutput.start();
    // A new gutter width lays out and counts the whole text again: a long
    // output takes the width of the bound's line count while it is short.
    if (!m_GutterAhead && textLength() > kGutterAheadUnits) {
        m_GutterAhead = true;
        m_TextView->reserveGutterForLines(kMaxLines);
    }
    // A long output: the document's buffer will be made anew again and
    // again, in pages the heap has mapped once.
    if (!m_HeapRoomKept && textLength() > kGutterAheadUnits) {
        m_HeapRoomKept = true;
        MemoryPages::keepHeapRoom();
    }
    if (storage->lineCount() - 1 > kMaxLines || textLength() > kMaxUnits
        || storage->unitsParsedSoFar().count() > kMaxTokens)
        dropOldestOutput();
}

bool CLineNumTextViewForRunner::appendPicture(const QImage& image, QSize size)
{
    const qint64 bytes = image.sizeInBytes();
    if (image.isNull() || m_PictureBytesTotal + bytes > m_PictureBudget)
        return false;
    QTextDocument* doc = m_TextView->document();
    CImageTextAttachment::attachmentOf(doc);
    fitPicturesToView();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    CRtTextManager::insertPicture(cursor, {image, {}, size.isValid() ? size : image.size()});
    m_PictureBytes.insert(cursor.charFormat().intProperty(CImageTextAttachment::kPictureIdProperty), bytes);
    m_PictureBytesTotal += bytes;
    m_SinceOutput.start();
    return true;
}

// The pictures of the paragraphs before end leave the text: their images go.
void CLineNumTextViewForRunner::forgetPicturesBefore(const QTextBlock& end)
{
    if (m_PictureBytes.isEmpty())
        return;
    CImageTextAttachment* attachment = CImageTextAttachment::findAttachment(m_TextView->document());
    for (QTextBlock b = m_TextView->document()->firstBlock(); b.isValid() && b != end; b = b.next()) {
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!CImageTextAttachment::isAttachment(format))
                continue;
            const int id = format.intProperty(CImageTextAttachment::kPictureIdProperty);
            m_PictureBytesTotal -= m_PictureBytes.take(id);
            if (attachment)
                attachment->forgetPicture(id);
        }
    }
}

// Pictures fit the view's text area, as in a rich-text note, also after the
// view changed its size.
void CLineNumTextViewForRunner::fitPicturesToView()
{
    QTextDocument* doc = m_TextView->document();
    CImageTextAttachment* attachment = CImageTextAttachment::findAttachment(doc);
    const double margin = 2 * doc->documentMargin() + 8;
    const QSize viewport = m_TextView->viewport()->size();
    if (attachment && viewport.width() > margin && viewport.height() > margin)
        attachment->setFrame(QSizeF(viewport.width() - margin, viewport.height() - margin));
}

bool CLineNumTextViewForRunner::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == m_TextView->viewport())
        fitPicturesToView();
    // A key may move the caret and the view with it: whether the view still
    // shows the end is known once the key has been handled.
    if (event->type() == QEvent::KeyPress && watched == m_TextView)
        MainThread::after(
            this, 0,
            [this] {
                const QScrollBar* bar = m_TextView->verticalScrollBar();
                m_FollowEnd = bar->value() == bar->maximum();
            },
            QStringLiteral("keyScrolled"));
    return CLineNumTextView::eventFilter(watched, event);
}

// Replaces the oldest paragraphs by one line naming how many lines are gone
// so far; the view keeps showing what it showed.
void CLineNumTextViewForRunner::dropOldestOutput()
{
    QTextDocument* doc = m_TextView->document();
    const CYRTextStorage* storage = m_TextView->syntaxTextStorage();
    const QString& plain = storage->string();
    qint64 lines = storage->lineCount() - 1;
    qint64 units = plain.size();
    const qint64 keepLines = kKeptLines;
    // The tokens are taken as spread evenly over the text parsed so far.
    const qint64 tokens = storage->unitsParsedSoFar().count();
    const qint64 parsed = std::max<qint64>(1, storage->parsedTo());
    const qint64 keepUnits = std::min(kKeptUnits, tokens > kMaxTokens / 8 * 7
                                                             ? qint64(double(parsed) * (kMaxTokens / 8 * 7) / tokens)
                                                             : units);
    // The marker of an earlier drop goes too; its line is not counted.
    const bool hadMarker = m_DroppedLines > 0;
    qint64 dropped = hadMarker ? -1 : 0;
    int shownLines = 0;
    QTextBlock last = doc->lastBlock();
    QTextBlock b = doc->firstBlock();
    while (b.isValid() && b != last && (lines > keepLines || units > keepUnits)) {
        const qint64 newlines = TextScan::countNewlines(QStringView(plain).mid(b.position(), b.length()));
        lines -= newlines;
        units -= b.length();
        dropped += newlines;
        shownLines += b.lineCount();
        b = b.next();
    }
    if (b == doc->firstBlock())
        return;
    replaceStartByMarker(b.position(), dropped, shownLines);
}

void CLineNumTextViewForRunner::dropAllOutput(qint64 passedOverLines)
{
    CYRTextStorage* storage = m_TextView->syntaxTextStorage();
    const QString& plain = storage->string();
    const qint64 end = std::clamp<qint64>(runnerBoundary(), 0, plain.size());
    // The lines before the boundary: all but those of the typed line after it.
    const qint64 newlines
        = storage->lineCount() - 1 - TextScan::countNewlines(QStringView(plain).mid(end));
    // The marker of an earlier drop is not counted.
    const qint64 dropped = std::max<qint64>(0, newlines - (m_DroppedLines > 0 ? 1 : 0)) + passedOverLines;
    const MemoryPages::ReuseScope reuse;
    if (dropped > 0 || end > 0)
        replaceStartByMarker(end, dropped, m_TextView->verticalScrollBar()->value() + 1);
    // Output passed over fills the view up to its bound: the gutter takes
    // its width at once, not a digit more at a time as the lines come (once
    // the text is short: a new width counts the lines of every paragraph
    // again), and the plain copy its memory (growing, it would copy the
    // whole text in one turn).
    if (passedOverLines > 0) {
        m_TextView->reserveGutterForLines(kMaxLines);
        storage->reserveText(kMaxUnits + kMaxUnits / 64 - storage->string().size());
    }
}

// Replaces [0, end) by the line naming all lines dropped so far.
void CLineNumTextViewForRunner::replaceStartByMarker(qint64 end, qint64 droppedLines, int shownLines)
{
    QTextDocument* doc = m_TextView->document();
    m_DroppedLines += droppedLines;
    const QString marker = CLanguageManager::getGlobalValueByKey(QStringLiteral("outputDropped"))
                               .arg(QLocale().toString(m_DroppedLines))
        + QLatin1Char('\n');
    QScrollBar* bar = m_TextView->verticalScrollBar();
    const int top = bar->value();
    m_TextView->clearSearch();
    forgetPicturesBefore(doc->findBlock(int(end)));
    m_TextView->syntaxTextStorage()->replaceLeadingParagraphs(end, marker);
    bar->setValue(std::max(0, top - shownLines + 1));
}

void CLineNumTextViewForRunner::clearText()
{
    m_TextView->clearSearch();
    m_TextView->document()->clear();
    if (CImageTextAttachment* attachment = CImageTextAttachment::findAttachment(m_TextView->document()))
        attachment->forgetPictures();
    m_PictureBytes.clear();
    m_PictureBytesTotal = 0;
    m_TextView->reserveGutterForLines(0);
    m_TextView->checkAndChangeGutterWidth(true);
    m_GutterAhead = false;
    m_DroppedLines = 0;
    giveMemoryBackWhenQuiet(kGiveBackMs);
}

// The heap keeps the pages of a long output unless asked to hand them back.
// Handing them back stalls the thread for a moment, and a run that floods
// the view again would only take them anew, page by page: they go back once
// no output came for a while and the view is small.
void CLineNumTextViewForRunner::giveMemoryBackWhenQuiet(int ms)
{
    MainThread::after(
        this, ms,
        [this] {
            const qint64 quiet = m_SinceOutput.isValid() ? m_SinceOutput.elapsed() : kGiveBackMs;
            if (quiet < kGiveBackMs)
                giveMemoryBackWhenQuiet(int(kGiveBackMs - quiet));
            else if (textLength() < kGiveBackBelowUnits) {
                m_TextView->syntaxTextStorage()->squeezeText();
                holdFreedPages(false);
                malloc_trim(0);
            }
        },
        QStringLiteral("giveMemoryBack"));
}

void CLineNumTextViewForRunner::setOutputWaiting(bool waiting)
{
    // Output to show goes before colours: the parse waits for it.
    m_TextView->syntaxTextStorage()->holdParse(waiting);
}

void CLineNumTextViewForRunner::scrollToEnd()
{
    QScrollBar* bar = m_TextView->verticalScrollBar();
    // Paragraphs not laid out count a row per line; laid out where the end
    // shows, wrapped lines take more rows and move the end further down.
    for (int i = 0; i < 8 && bar->value() != bar->maximum(); ++i)
        bar->setValue(bar->maximum());
    m_FollowEnd = true;
}

void CLineNumTextViewForRunner::scrollToEndSoon()
{
    if (m_ScrollToEndPending)
        return;
    m_ScrollToEndPending = true;
    MainThread::after(
        this, 0,
        [this] {
            m_ScrollToEndPending = false;
            scrollToEnd();
        },
        QStringLiteral("scrollToEnd"));
}

bool CLineNumTextViewForRunner::textView_shouldChangeTextInRange_replacementText(CUITextView* view, qint64 location,
                                                                                qint64, const QString& text)
{
    if (location >= runnerBoundary())
        return true;
    // A deletion or cut that reaches into the output.
    if (text.isEmpty())
        return false;
    // Typed inside the output: the text goes to the end, the output stays.
    const qint64 end = textLength();
    view->setSelectedRange(end, 0);
    view->userChange(end, 0, text);
    return false;
}

void CLineNumTextViewForRunner::textViewDidChange(CUITextView* view)
{
    const qint64 n = textLength();
    const qint64 boundary = runnerBoundary();
    if (n < boundary)
        return;
    CLineNumTextView::textViewDidChange(view);
    if (n == 0 || !runnerArmed())
        return;
    QTextDocument* doc = m_TextView->document();
    const QChar last = doc->characterAt(int(n - 1));
    const bool newline = last == QChar::ParagraphSeparator || last == QLatin1Char('\n');
    if (!newline)
        return;
    QTextCursor c(doc);
    c.setPosition(int(boundary));
    c.setPosition(int(n), QTextCursor::KeepAnchor);
    QString line = c.selectedText();
    line.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    if (line.isEmpty())
        return;
    if (CUseTextPopBase* runner = m_Runner()) {
        runner->setEnterCharStartOrEndLocked(false);
        runner->changeTheEnterSpaceLocked(line);
    }
}
