/*
 * Adds scroll reporting, reading positions, line-prefix edits and the shared edit menu to the
 * line-numbered base view. Scroll events restart two named delays on the main thread, one for the
 * end of scrolling and one for a changed content height, and both end at the owner's delegate when
 * one is set. Reading positions pass between the view and CReadBookMarkData by file title. Text
 * positions are character offsets, while the scroll bar is driven in rows, so scrollToLocation
 * converts between them.
 */
#include "editor/text/CLineNumTextView.h"

#include "editor/text/CCodeSettings.h"
#include "editor/text/CReadBookMarkData.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "foundation/ui/CFunction.h"
#include "platform/core/MainThread.h"

#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

using platform::MainThread;

namespace {
const QString kContentHeight = QStringLiteral("contentHeight");
const QString kScrollEnd = QStringLiteral("scrollEnd");
} // namespace

CLineNumTextView::CLineNumTextView(QWidget* parent, CUITextViewHighlighting* inner)
    : CLineNumTextViewBase(parent, inner)
{
    m_TextView->checkAndChangeGutterWidth(true);
}

CLineNumTextView::~CLineNumTextView()
{
    // The delayed scroll callbacks capture this, so they must be cancelled before the object goes
    // away.
    MainThread::cancelDelayed(this);
}

void CLineNumTextView::changeTextColor()
{
    CLineNumTextViewBase::changeTextColor();
    m_TextView->checkAndChangeGutterWidth(true);
}

void CLineNumTextView::textViewDidChange(CUITextView*)
{
    m_TextView->checkAndChangeGutterWidth(false);
}

void CLineNumTextView::refreshAllTextColorAndFont()
{
    m_TextView->clearSymbolViews();
    const CCodeSettings s = CCodeSettings::current();
    const QFont current = m_TextView->font();
    // With the font unchanged a recolour and refresh are enough; the path below also sets the font
    // and updates the gutter, whose width depends on it.
    if (current == s.codeFont()) {
        m_TextView->changeAttributedString(true, nullptr);
        m_TextView->doAllTextRefresh();
        return;
    }
    const QFont font = s.codeFont();
    m_TextView->changeAttributedString(true, &font);
    m_TextView->setFont(font);
    m_TextView->doAllTextRefresh();
    m_TextView->checkAndChangeGutterWidth(true);
}

double CLineNumTextView::contentHeight() const
{
    const QScrollBar* bar = m_TextView->verticalScrollBar();
    // A scroll bar's maximum is the content less one page, so adding the page gives the whole: 100
    // rows with a page of 30 have a maximum of 70, and 70 + 30 = 100.
    return bar->maximum() + bar->pageStep();
}

void CLineNumTextView::doScrollEndCheckContentHeightDo()
{
    // A direct call also drops a report still waiting, so the owner does not hear of the same
    // change twice.
    MainThread::cancelDelayed(this, kContentHeight);
    if (m_UseDelegate)
        m_UseDelegate->scrollEndCheckContentHeighDo();
}

void CLineNumTextView::scrollViewDidScroll(CUITextView* view)
{
    const double height = contentHeight();
    // The first scroll only records the height, as there is nothing to compare it with. Later,
    // each new height restarts the 100 ms wait, so a run of changes gives one report.
    if (!m_SawScroll) {
        m_SawScroll = true;
        m_ScrollContentSize = height;
    } else if (height != m_ScrollContentSize) {
        m_ScrollContentSize = height;
        MainThread::cancelDelayed(this, kContentHeight);
        MainThread::after(this, 100, [this] { doScrollEndCheckContentHeightDo(); }, kContentHeight);
    }
    // A desktop scroll has no deceleration: it ends when the events stop.
    MainThread::cancelDelayed(this, kScrollEnd);
    // Events at 0, 50 and 100 ms lead to one call, at about 250 ms, because each event replaces
    // the wait of the one before.
    MainThread::after(this, 150, [this, view] { scrollViewDidEndDecelerating(view); }, kScrollEnd);
}

void CLineNumTextView::scrollViewDidEndDecelerating(CUITextView*)
{
    if (m_UseDelegate)
        m_UseDelegate->scrollEndDo();
}

void CLineNumTextView::scrollToLocation(qint64 location)
{
    const QTextBlock block = m_TextView->document()->findBlock(int(location));
    // A location outside the document finds no block and leaves the scroll position alone.
    if (!block.isValid())
        return;
    int line = CUITextView::lineInParagraph(block, int(location - block.position()));
    // Adds the wrapped rows of the blocks before the target: blocks of 1, 3 and 1 rows add 5. A
    // block that reports no rows still counts as one.
    for (QTextBlock b = m_TextView->document()->begin(); b.isValid() && b != block; b = b.next())
        line += qMax(1, b.lineCount());
    m_TextView->verticalScrollBar()->setValue(line);
}

void CLineNumTextView::showReadingPosition(const QString& title)
{
    // characterCount includes the final paragraph separator, so "abc" counts 4 and its last caret
    // position is 3. A stored location past the end of a text that has become shorter is pulled
    // back to this limit.
    const qint64 last = qMax(0, m_TextView->document()->characterCount() - 1);
    const qint64 location = qBound<qint64>(0, CReadBookMarkData::getOneFileRange(title).location, last);
    // The caret waits at the reading position, so that taking the focus
    // (which shows the caret) keeps the place.
    QTextCursor caret = m_TextView->textCursor();
    caret.setPosition(int(location));
    m_TextView->setTextCursor(caret);
    scrollToLocation(location);
    // The start of the text is the first row however the lines wrap, so it needs no second pass.
    if (location <= 0)
        return;
    // The layout of a fresh text settles at the next turn.
    QPointer<CLineNumTextView> guard = this;
    MainThread::after(this, 0, [guard, location] {
        if (guard)
            guard->scrollToLocation(location);
    });
}

void CLineNumTextView::keepReadingPosition(const QString& title) const
{
    // Keeps what is visible rather than where the caret is; showReadingPosition later uses only
    // the start of this range.
    const auto r = m_TextView->visibleRangeConsideringInsets(true);
    CReadBookMarkData::addOneBookMarkData(title, platform::TextRange{r.first, r.second});
}

bool CLineNumTextView::selectAndShowRange(qint64 location, qint64 length)
{
    const qint64 size = m_TextView->document()->characterCount() - 1;
    // A range may end exactly at the end of the text: with a size of 10, location 7 passes with
    // length 3 and fails with length 4, before the selection is touched.
    if (location < 0 || length < 0 || location + length > size)
        return false;
    m_TextView->setSelectedRange(location, length);
    m_TextView->ensureCursorVisible();
    m_TextView->setFocus(Qt::OtherFocusReason);
    return true;
}

bool CLineNumTextView::changeSelectedLines(int type, const QString& prefix)
{
    const QString old = text();
    const auto edit = CFunction::changeTextToSelectLineInText(old, int(selectedLocation()), int(selectedLength()),
                                                              type, prefix);
    // Without a real change the document, the selection and the changed flag stay as they are.
    if (!edit || edit->text == old)
        return false;
    // The returned selection counts in the new text, so the lines are replaced before it is set.
    // Marking the change comes last and notifies the owner through textWillChange.
    m_TextView->replaceChangedLines(old, edit->text);
    setSelectedRange(edit->start, edit->length);
    setIsChangeText(true);
    return true;
}

const QStringList& CLineNumTextView::codeEditMenuActions()
{
    // The order is a contract: performCodeEditMenuAction switches on the index,
    // codeEditMenuActionNeedsSelection takes the first three as needing a selection, and
    // installCodeEditMenu passes the names by position.
    static const QStringList actions{QStringLiteral("showTheTextToSomeWhere"), QStringLiteral("doSaveTheSelectStrs"),
                                     QStringLiteral("doSearchSelectText"),     QStringLiteral("shiftLeftAction"),
                                     QStringLiteral("shiftRightAction"),       QStringLiteral("AddCommandStrAction"),
                                     QStringLiteral("DelCommandStrAction")};
    return actions;
}

bool CLineNumTextView::codeEditMenuActionNeedsSelection(const QString& action)
{
    // indexOf gives -1 for an unknown name, which is also below 3, so the contains test is what
    // makes the answer false.
    return codeEditMenuActions().indexOf(action) < 3 && codeEditMenuActions().contains(action);
}

void CLineNumTextView::installCodeEditMenu()
{
    const QStringList& a = codeEditMenuActions();
    CFunction::addUITextViewMenuController(a.at(0), a.at(1), a.at(2), a.at(3), a.at(4), a.at(5), a.at(6));
}
