/*
 * Keeps the gutter and the text style up to date and turns a stream of scroll events into two
 * delayed reports to m_UseDelegate. Both reports are timers keyed by name that scrollViewDidScroll
 * restarts, so each fires once things have been quiet for its delay.
 */
#include "editor/CLineNumTextView.h"

#include "editor/CCodeSettings.h"
#include "editor/CUITextViewHighlighting.h"
#include "platform/MainThread.h"

#include <QScrollBar>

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
    // The pending timers capture this, so they are cancelled before the object goes.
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
    // With an unchanged font the text is only restyled, and the gutter keeps its width.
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
    // A scroll bar's maximum is the content less one page, so a maximum of 80 with a page of 20
    // gives 100.
    return bar->maximum() + bar->pageStep();
}

void CLineNumTextView::doScrollEndCheckContentHeightDo()
{
    MainThread::cancelDelayed(this, kContentHeight);
    if (m_UseDelegate)
        m_UseDelegate->scrollEndCheckContentHeighDo();
}

void CLineNumTextView::scrollViewDidScroll(CUITextView* view)
{
    const double height = contentHeight();
    // The first scroll only records the height to compare with; nothing is reported for it.
    if (!m_SawScroll) {
        m_SawScroll = true;
        m_ScrollContentSize = height;
    } else if (height != m_ScrollContentSize) {
        m_ScrollContentSize = height;
        // Each further height change restarts the 100 ms wait, so a growing text is reported once.
        MainThread::cancelDelayed(this, kContentHeight);
        MainThread::after(this, 100, [this] { doScrollEndCheckContentHeightDo(); }, kContentHeight);
    }
    // A desktop scroll has no deceleration: it ends when the events stop.
    MainThread::cancelDelayed(this, kScrollEnd);
    MainThread::after(this, 150, [this, view] { scrollViewDidEndDecelerating(view); }, kScrollEnd);
}

void CLineNumTextView::scrollViewDidEndDecelerating(CUITextView*)
{
    if (m_UseDelegate)
        m_UseDelegate->scrollEndDo();
}
