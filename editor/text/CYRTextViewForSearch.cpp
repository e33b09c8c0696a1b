/*
 * Collects the matches of a pattern as (location, length) pairs in text order, paints them behind
 * the characters and replaces them. A search enters through scrollToMatch, which clamps the range,
 * compiles the pattern and has the whole list gathered at once; stepping and painting then read
 * that list. m_IsSearch says that the list belongs to the current pattern, while m_HasPattern says
 * only that one is stored, so a pattern can outlive its list. Positions are plain offsets, so the
 * replace methods drop the list once they have changed the text.
 */
#include "editor/text/CYRTextViewForSearch.h"

#include "editor/text/CCodeSettings.h"
#include "editor/engine/CCodeSkin.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

CYRTextViewForSearch::CYRTextViewForSearch(QWidget* parent) : CUITextView(parent) {}

QString CYRTextViewForSearch::changePattern(const QString& text)
{
    return changePattern(text, CCodeSettings::current().searchMatchWordType);
}

QString CYRTextViewForSearch::changePattern(const QString& text, int matchType)
{
    // Escaping comes first, so that only the boundaries added below act as regex syntax: "a.b"
    // turns into "a\.b", and type 1 then gives "\ba\.b\b". Types 2 and 3 tie down just the start
    // or just the end, and other values match anywhere.
    const QString e = QRegularExpression::escape(text);
    switch (matchType) {
    case 1: return QStringLiteral("\\b%1\\b").arg(e);
    case 2: return QStringLiteral("\\b%1").arg(e);
    case 3: return QStringLiteral("%1\\b").arg(e);
    }
    return e;
}

QRegularExpression::PatternOptions CYRTextViewForSearch::changeOptions()
{
    return changeOptions(CCodeSettings::current().isSearchIgnoreCase);
}

QRegularExpression::PatternOptions CYRTextViewForSearch::changeOptions(bool ignoreCase)
{
    // Word boundaries and letters follow Unicode, not ASCII.
    QRegularExpression::PatternOptions o = QRegularExpression::UseUnicodePropertiesOption;
    if (ignoreCase)
        o |= QRegularExpression::CaseInsensitiveOption;
    return o;
}

void CYRTextViewForSearch::doSearchAndInitAllDatas()
{
    // A set m_IsSearch means the list is already gathered, so a fresh pass needs
    // initializeHighlights first.
    if (!m_HasPattern || m_IsSearch)
        return;
    m_IsSearch = true;
    m_SortedRanges.clear();
    const QString text = plainText();
    const qint64 end = m_SearchRange.first + m_SearchRange.second;
    // Matching the whole text from an offset, instead of a cut-out copy, lets a "\b" at the start
    // of the range see the character before it.
    auto it = m_Regex.globalMatch(text, int(m_SearchRange.first));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Matches come in order without overlapping, so once one ends past the range all later
        // ones do too. With the range {0, 10}, a match of length 4 at 8 ends at 12 and stops the
        // loop.
        if (m.capturedEnd() > end)
            break;
        if (m.capturedLength() > 0)
            m_SortedRanges.emplace_back(m.capturedStart(), m.capturedLength());
    }
    viewport()->update();
}

// The match stays in m_SortedRanges, so with the primary mark gone it is painted in the colour of
// the others.
void CYRTextViewForSearch::movePrimaryToSecondHighlights()
{
    m_RangeOfPrimaryHighlight = {kNotFound, 0};
    viewport()->update();
}

// Drops the list but keeps the pattern, the search range and the primary mark; resetSearch is the
// one that forgets those as well.
void CYRTextViewForSearch::initializeHighlights()
{
    m_SortedRanges.clear();
    m_IsSearch = false;
    viewport()->update();
}

void CYRTextViewForSearch::setPrimaryHighlightAtRange(Range range)
{
    // characterCount() includes the final paragraph separator, so one less is the text length. An
    // unusable range leaves the earlier mark in place.
    if (range.second <= 0 || range.first > document()->characterCount() - 1)
        return;
    m_RangeOfPrimaryHighlight = range;
    viewport()->update();
}

void CYRTextViewForSearch::resetSearch()
{
    initializeHighlights();
    m_RangeOfPrimaryHighlight = {kNotFound, 0};
    m_Regex = QRegularExpression();
    m_HasPattern = false;
    m_SearchRange = {0, 0};
}

bool CYRTextViewForSearch::scrollToString(const QString& text, QRegularExpression::PatternOptions options)
{
    return scrollToString(text, options, {0, document()->characterCount() - 1});
}

bool CYRTextViewForSearch::scrollToString(const QString& text, QRegularExpression::PatternOptions options,
                                          Range range)
{
    if (text.isEmpty()) {
        resetSearch();
        return false;
    }
    return scrollToMatch(changePattern(text), options, range);
}

bool CYRTextViewForSearch::scrollToMatch(const QString& pattern, QRegularExpression::PatternOptions options,
                                         Range range)
{
    const qint64 n = document()->characterCount() - 1;
    const qint64 from = qBound<qint64>(0, range.first, n);
    // The length is cut to what is left after the start: in a text of 100 characters, {90, 50}
    // becomes {90, 10}. The clamped range is also what the comparison below uses, so two requests
    // that clamp alike count as the same search.
    const Range cut{from, qBound<qint64>(0, range.second, n - from)};
    if (pattern.isEmpty() || cut.second == 0) {
        resetSearch();
        return false;
    }
    // Only a running search is kept as it is; after a replace the same
    // search starts again.
    if (m_IsSearch && m_HasPattern && m_Regex.pattern() == pattern && m_Regex.patternOptions() == options
        && m_SearchRange == cut)
        return false;
    m_SearchRange = cut;
    QRegularExpression re(pattern, options);
    if (!re.isValid()) {
        resetSearch();
        return false;
    }
    m_Regex = re;
    m_HasPattern = true;
    // This clears m_IsSearch; without it a search already running would make the next call return
    // at once and leave the old matches.
    initializeHighlights();
    doSearchAndInitAllDatas();
    if (!m_SortedRanges.empty()) {
        setPrimaryHighlightAtRange(m_SortedRanges.front());
        scrollRangeToVisible(m_SortedRanges.front(), true);
    }
    // True means that a new search was started, even if it found nothing; callers learn about
    // matches from the list.
    return true;
}

bool CYRTextViewForSearch::startSearch(const QString& text)
{
    return scrollToString(text, changeOptions());
}

void CYRTextViewForSearch::checkAndDoReSearch(const QString& text)
{
    // Without the reset, scrollToMatch would take the same text as the running search and keep the
    // old list. An empty text just ends the search.
    if (m_IsSearch)
        resetSearch();
    if (!text.isEmpty())
        startSearch(text);
}

void CYRTextViewForSearch::clearSearch()
{
    if (m_IsSearch)
        resetSearch();
}

void CYRTextViewForSearch::checkAndStartSearch(const QString& text)
{
    // A running search is left alone even when the text differs. After a single replacement
    // m_IsSearch is false, so this call gathers the matches again.
    if (!text.isEmpty() && !m_IsSearch)
        startSearch(text);
}

bool CYRTextViewForSearch::replaceOnePrimaryStringWithStr(const QString& text)
{
    // A null text is refused, but an empty one that isn't null goes through and deletes the match.
    // The text is inserted as it stands, without the template expansion of replaceAllString.
    if (text.isNull() || m_RangeOfPrimaryHighlight.first == kNotFound)
        return false;
    const Range r = m_RangeOfPrimaryHighlight;
    QTextCursor c(document());
    c.setPosition(int(r.first));
    c.setPosition(int(r.first + r.second), QTextCursor::KeepAnchor);
    c.insertText(text);
    // Later offsets no longer fit: after "foo" at 10 becomes "x", a match listed at 20 really
    // starts at 18.
    initializeHighlights();
    m_RangeOfPrimaryHighlight = {kNotFound, 0};
    return true;
}

QString CYRTextViewForSearch::expandTemplate(const QString& templ, const QRegularExpressionMatch& match)
{
    QString out;
    // This is the last group that took part in the match, and 0 when there is no group beyond the
    // whole match. With 3 groups "$12" gives group 1 and then "2", with 12 groups it gives group
    // 12, and "$5" with 3 groups adds nothing. A "$" without a digit and a backslash at the very
    // end are copied as they are.
    const int groups = match.lastCapturedIndex();
    for (qsizetype i = 0; i < templ.size(); ++i) {
        const QChar c = templ.at(i);
        if (c == QLatin1Char('\\') && i + 1 < templ.size()) {
            out += templ.at(++i);
        } else if (c == QLatin1Char('$') && i + 1 < templ.size() && templ.at(i + 1).isDigit()) {
            int group = templ.at(++i).digitValue();
            // Further digits while they still name a group.
            while (i + 1 < templ.size() && templ.at(i + 1).isDigit()
                   && group * 10 + templ.at(i + 1).digitValue() <= groups)
                group = group * 10 + templ.at(++i).digitValue();
            if (group <= groups)
                out += match.captured(group);
        } else {
            out += c;
        }
    }
    return out;
}

bool CYRTextViewForSearch::replaceAllString(const QString& search, const QString& withStr)
{
    // The running search's pattern; a pattern left over from a finished
    // search may belong to another search text.
    QRegularExpression re = m_Regex;
    if (!m_IsSearch || !m_HasPattern) {
        if (search.isEmpty())
            return false;
        re = QRegularExpression(changePattern(search), changeOptions());
    }
    if (!re.isValid())
        return false;
    const QString text = plainText();
    QString result;
    qsizetype last = 0;
    bool changed = false;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // `last` stays where it was, so the text around an empty match is copied with the next
        // gap.
        if (m.capturedLength() == 0)
            continue;
        const QString rep = expandTemplate(withStr, m);
        result += QStringView(text).mid(last, m.capturedStart() - last);
        result += rep;
        last = m.capturedEnd();
        // Matches replaced by themselves don't count as a change, so such a run returns false
        // below and adds no undo step.
        changed = changed || rep != m.captured(0);
    }
    if (!changed)
        return false;
    result += QStringView(text).mid(last);
    // Replace the whole text as one undoable edit.
    QTextCursor c(document());
    c.select(QTextCursor::Document);
    c.insertText(result);
    resetSearch();
    return true;
}

void CYRTextViewForSearch::gotoNext()
{
    if (!m_IsSearch || m_SortedRanges.empty())
        return;
    auto it = std::find(m_SortedRanges.begin(), m_SortedRanges.end(), m_RangeOfPrimaryHighlight);
    // Wraps from the last match to the first, and also starts at the first when the primary mark
    // is not in the list.
    const Range next = (it == m_SortedRanges.end() || it + 1 == m_SortedRanges.end()) ? m_SortedRanges.front()
                                                                                     : *(it + 1);
    setPrimaryHighlightAtRange(next);
    const Range visible = visibleRangeConsideringInsets(true);
    // Scrolling moves the caret, so it is done only when the start of the match lies outside the
    // visible range.
    if (next.first < visible.first || next.first > visible.first + visible.second)
        scrollRangeToVisible(next, true);
}

void CYRTextViewForSearch::gotoPrivate()
{
    if (!m_IsSearch || m_SortedRanges.empty())
        return;
    auto it = std::find(m_SortedRanges.begin(), m_SortedRanges.end(), m_RangeOfPrimaryHighlight);
    // The mirror of gotoNext: from the first match, or with no listed primary, it goes to the
    // last.
    const Range prev = (it == m_SortedRanges.end() || it == m_SortedRanges.begin()) ? m_SortedRanges.back()
                                                                                   : *(it - 1);
    setPrimaryHighlightAtRange(prev);
    const Range visible = visibleRangeConsideringInsets(true);
    if (prev.first < visible.first || prev.first > visible.first + visible.second)
        scrollRangeToVisible(prev, true);
}

bool CYRTextViewForSearch::hasNextSearchResult() const
{
    // With a single match, stepping would only lead back to it.
    return m_IsSearch && m_SortedRanges.size() > 1;
}

void CYRTextViewForSearch::scrollRangeToVisible(Range range, bool consideringInsets)
{
    if (!consideringInsets)
        return;
    QTextCursor c(document());
    // Setting the caret at the start of the range also drops any selection, and the clamp keeps
    // the position inside the document.
    c.setPosition(int(qBound<qint64>(0, range.first, qint64(document()->characterCount() - 1))));
    setTextCursor(c);
    ensureCursorVisible();
}

CYRTextViewForSearch::Range CYRTextViewForSearch::visibleRangeConsideringInsets(bool) const
{
    // The visible range runs between the text positions nearest to two opposite viewport corners,
    // so its ends are approximate.
    const QRect r = viewport()->rect();
    const int from = cursorForPosition(r.topLeft()).position();
    const int to = cursorForPosition(r.bottomRight()).position();
    return {from, qMax(0, to - from)};
}

std::vector<QRectF> CYRTextViewForSearch::rectsForRange(Range range) const
{
    std::vector<QRectF> rects;
    const qint64 a = range.first;
    const qint64 b = range.first + range.second;
    const QPointF offset = contentOffset();
    for (QTextBlock block = document()->findBlock(int(a)); block.isValid() && block.position() <= b;
         block = block.next()) {
        if (!block.isVisible())
            continue;
        const QRectF geo = blockBoundingGeometry(block).translated(offset);
        const QTextLayout* layout = block.layout();
        const qint64 bpos = block.position();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const qint64 ls = bpos + line.textStart();
            const qint64 le = ls + line.textLength();
            // Cuts the range to this line. For {95, 10} over a block of text from 90 to 100 and
            // the next from 101, the pieces are 95 to 100 and 101 to 105; the paragraph separator
            // between them gets no rectangle.
            const qint64 s = qMax(a, ls);
            const qint64 e = qMin(b, le);
            if (e <= s)
                continue;
            const qreal x1 = line.cursorToX(int(s - bpos));
            const qreal x2 = line.cursorToX(int(e - bpos));
            if (x2 <= x1)
                continue;
            rects.emplace_back(geo.left() + x1, geo.top() + line.y(), x2 - x1, line.height());
        }
    }
    return rects;
}

void CYRTextViewForSearch::fillRange(QPainter& painter, Range range, const QColor& color)
{
    for (const QRectF& r : rectsForRange(range)) {
        QPainterPath path;
        path.addRoundedRect(r, 0.2, 0.2);
        painter.fillPath(path, color);
    }
}

void CYRTextViewForSearch::paintHighlights(QPainter& painter, qint64 from, qint64 to)
{
    if (m_SortedRanges.empty() && m_RangeOfPrimaryHighlight.first == kNotFound)
        return;
    const CCodeSkin skin = CCodeSkin::current();
    // Only the matches that can be seen.
    auto it = std::lower_bound(m_SortedRanges.begin(), m_SortedRanges.end(), from,
                               [](const Range& r, qint64 pos) { return r.first + r.second < pos; });
    // The binary search above relies on ends rising along with starts, which holds because matches
    // don't overlap. With `from` at 100, {90, 5} is passed over and {98, 4}, which ends at 102, is
    // the first painted.
    for (; it != m_SortedRanges.end() && it->first <= to; ++it)
        if (*it != m_RangeOfPrimaryHighlight)
            fillRange(painter, *it, skin.borderColor);
    if (m_RangeOfPrimaryHighlight.first != kNotFound)
        fillRange(painter, m_RangeOfPrimaryHighlight, skin.clickDownTextColor);
}

void CYRTextViewForSearch::paintEvent(QPaintEvent* event)
{
    {
        // The inner scope ends this painter before the base class paints, since a widget can have
        // only one active painter. Painting the highlights first puts the text on top of them.
        QPainter painter(viewport());
        const Range visible = visibleRangeConsideringInsets(false);
        paintHighlights(painter, visible.first, visible.first + visible.second);
    }
    CUITextView::paintEvent(event);
}
