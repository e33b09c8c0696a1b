/*
 * Shows a runner's output and takes typed input at its end. Text before the runner's boundary is
 * output and is kept from edits; text from the boundary on is input. A change first passes the
 * range check; textViewDidChange then hands the input over if the runner is armed and the text
 * ends in a line break or is long enough. The runner is looked up at each use and may be null.
 */
#include "console/CLineNumTextViewForRunner.h"

#include "console/CUseTextPopBase.h"
#include "editor/CUITextViewHighlighting.h"
#include "editor/CYRTextStorage.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

CLineNumTextViewForRunner::CLineNumTextViewForRunner(QWidget* parent, RunnerQuery runner)
    : CLineNumTextView(parent), m_Runner(runner)
{
    // Undo could take output back out of the text; it also would keep every
    // chunk of a long run.
    m_TextView->document()->setUndoRedoEnabled(false);
    m_TextView->setCenterOnScroll(false);
    m_TextView->setGutterGrowsAhead(true);
}

qint64 CLineNumTextViewForRunner::runnerBoundary() const
{
    // Without a runner the boundary is 0, so the whole text may be edited.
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
    // characterCount includes the document's final paragraph separator: an empty document counts 1
    // and has length 0.
    return m_TextView->document()->characterCount() - 1;
}

void CLineNumTextViewForRunner::appendOutput(const QString& text)
{
    if (text.isEmpty())
        return;
    m_TextView->syntaxTextStorage()->appendText(text);
}

void CLineNumTextViewForRunner::clearText()
{
    m_TextView->clearSearch();
    m_TextView->document()->clear();
    m_TextView->checkAndChangeGutterWidth(true);
}

void CLineNumTextViewForRunner::scrollToEnd()
{
    QScrollBar* bar = m_TextView->verticalScrollBar();
    bar->setValue(bar->maximum());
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
    // A text shorter than the boundary holds no input, and the count n - boundary below would be
    // negative.
    if (n < boundary)
        return;
    CLineNumTextView::textViewDidChange(view);
    if (n == 0 || !runnerArmed())
        return;
    QTextDocument* doc = m_TextView->document();
    const QChar last = doc->characterAt(int(n - 1));
    const bool newline = last == QChar::ParagraphSeparator || last == QLatin1Char('\n');
    // Input without a line break waits until it is kHandOverLength long: with boundary 10 and n 14
    // it counts 4.
    if (!newline && n - boundary < kHandOverLength)
        return;
    QTextCursor c(doc);
    c.setPosition(int(boundary));
    c.setPosition(int(n), QTextCursor::KeepAnchor);
    QString line = c.selectedText();
    // selectedText gives paragraph breaks as U+2029; the runner gets a plain line feed.
    line.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    if (line.isEmpty())
        return;
    if (CUseTextPopBase* runner = m_Runner()) {
        // Disarmed before the line goes over, so that a following change does not hand over the
        // same text again.
        runner->setEnterCharStartOrEndLocked(false);
        runner->changeTheEnterSpaceLocked(line);
    }
}
