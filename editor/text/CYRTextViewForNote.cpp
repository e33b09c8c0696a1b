/*
 * Marks the bracket that pairs with the one at the caret, and lays buttons over the text to jump
 * to a partner out of view or to act on the code blocks of a lesson. Each button is stored with
 * the text position it belongs to, and placeButtons turns those positions into pixels again
 * whenever buttons are added or the view scrolls or changes size. The ranges to be marked are kept
 * beside the buttons and drawn by paintHighlights. Symbol marks and block buttons have separate
 * lists, so clearing one kind leaves the other alone.
 */
#include "editor/text/CYRTextViewForNote.h"

#include "editor/engine/CCodeSkin.h"
#include "editor/engine/CLessonDemoBlocks.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/core/ColorContrast.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>

namespace {

constexpr int kButton = 40;

// Works in both directions and gives a null character for anything that is not one of the six
// brackets.
QChar partnerOf(QChar c)
{
    switch (c.unicode()) {
    case ')': return QLatin1Char('(');
    case ']': return QLatin1Char('[');
    case '}': return QLatin1Char('{');
    case '(': return QLatin1Char(')');
    case '[': return QLatin1Char(']');
    case '{': return QLatin1Char('}');
    }
    return QChar();
}

// A round button in the edge colour whose label reads on its own face.
QString buttonStyle(const QColor& base, int radius)
{
    const CCodeSkin skin = CCodeSkin::current();
    const QColor face = platform::ColorContrast::band(skin.clickTextColor, base, skin.clickTextColor, 0.15);
    const QColor label = platform::ColorContrast::readable(skin.clickTextColor, {face});
    const QColor pressed = platform::ColorContrast::band(skin.clickTextColor, base, label, 0.4);
    // The three-argument call fills %1 to %3 in one pass; the radius then takes the lowest place
    // left, %4.
    return QStringLiteral("QToolButton{border:1px solid %2;border-radius:%4px;background:%1;color:%2;padding:0px;}"
                          "QToolButton:pressed{background:%3;}")
        .arg(face.name(), label.name(), pressed.name())
        .arg(radius);
}

} // namespace

CYRTextViewForNote::CYRTextViewForNote(QWidget* parent) : CYRTextViewForSearch(parent) {}

// Walks left from begin, which must lie just before the closer and not on it. Nested pairs of the
// same kind raise and lower level, other kinds are ignored. In "(a(b)c)" with begin 5, the closer
// at 4 gives level 1, the opener at 2 brings it back to 0, and the opener at 0 is returned. A
// negative begin or no partner gives -1.
qint64 CYRTextViewForNote::searchMatchSymbol(QChar closer, qint64 begin) const
{
    const QString t = plainText();
    const QChar opener = partnerOf(closer);
    int level = 0;
    for (qint64 i = begin; i >= 0; --i) {
        const QChar c = t.at(i);
        if (c == closer) {
            ++level;
        } else if (c == opener) {
            if (level == 0)
                return i;
            --level;
        }
    }
    return -1;
}

// The same walk to the right, starting just after the opener. The bound comes from the document
// and the characters from plainText(), so that text must be at least as long as the document's.
qint64 CYRTextViewForNote::searchMatchSymbol2(QChar opener, qint64 begin) const
{
    const QString t = plainText();
    const QChar closer = partnerOf(opener);
    int level = 0;
    const qint64 n = document()->characterCount() - 1;
    for (qint64 i = begin; i < n; ++i) {
        const QChar c = t.at(i);
        if (c == opener) {
            ++level;
        } else if (c == closer) {
            if (level == 0)
                return i;
            --level;
        }
    }
    return -1;
}

void CYRTextViewForNote::clearSymbolViews()
{
    // Buttons are children of the viewport and would stay visible if only the list were emptied. A
    // pointer that has become null is harmless to delete.
    for (Anchored& a : m_SymbolViews)
        delete a.button.data();
    m_SymbolViews.clear();
    if (!m_SymbolRanges.empty()) {
        m_SymbolRanges.clear();
        viewport()->update();
    }
}

void CYRTextViewForNote::checkAndHightLightTheSymbol()
{
    clearSymbolViews();
    const qint64 n = document()->characterCount() - 1;
    if (selectedLength() != 0 || n <= 0)
        return;
    const qint64 p = selectedLocation();
    const QString t = plainText();
    auto charAt = [&](qint64 i) { return t.at(i); };
    // Finding the visible range lays the shown paragraphs out: only a match
    // needs it.
    if (p > 0) {
        // The bracket before the caret is tried first and a match ends the method, so between ")"
        // and "(" the closer wins if it has a partner.
        const QChar before = charAt(p - 1);
        if (before == QLatin1Char(')') || before == QLatin1Char(']') || before == QLatin1Char('}')) {
            // The closer is at p - 1, so the search starts at p - 2. For p = 1 that is -1 and
            // nothing is found.
            const qint64 open = searchMatchSymbol(before, p - 2);
            if (open >= 0) {
                m_SymbolRanges = {{open, 1}, {p - 1, 1}};
                if (open < visibleRangeConsideringInsets(true).first)
                    addFindButton({open, 1}, {p - 1, 1});
                viewport()->update();
                return;
            }
        }
    }
    // There must be room for the bracket and at least one character after it: with n = 5, p = 3 is
    // tried and p = 4 is not.
    if (p + 2 <= n) {
        const QChar after = charAt(p);
        if (after == QLatin1Char('(') || after == QLatin1Char('[') || after == QLatin1Char('{')) {
            const qint64 close = searchMatchSymbol2(after, p + 1);
            if (close >= 0) {
                m_SymbolRanges = {{p, 1}, {close, 1}};
                const Range visible = visibleRangeConsideringInsets(true);
                if (close > visible.first + visible.second)
                    addFindButton({p, 1}, {close, 1});
                viewport()->update();
            }
        }
    }
}

QToolButton* CYRTextViewForNote::createOneButtonWithTag(int tag, const QString& name, qint64 position, int column)
{
    auto* b = new QToolButton(viewport());
    b->setProperty("tag", tag);
    b->setText(name);
    b->setFixedSize(kButton, kButton);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(buttonStyle(palette().color(QPalette::Base), kButton / 2 - 1));
    // A child made after its parent is already visible stays hidden until it is shown. It has no
    // useful place yet; placeButtons must follow.
    b->show();
    Q_UNUSED(position);
    Q_UNUSED(column);
    return b;
}

void CYRTextViewForNote::addFindButton(Range down, Range up)
{
    // down is the opener and up the closer. Tag 1111 stands at the opener and leads to the closer,
    // 1112 the other way. There is one pair of ranges for both buttons, so an earlier pair has to
    // be cleared first.
    m_BeginRange = down;
    m_EndRange = up;
    QToolButton* d = createOneButtonWithTag(1111, QStringLiteral("▼"), down.first, 0);
    QToolButton* u = createOneButtonWithTag(1112, QStringLiteral("▲"), up.first, 0);
    connect(d, &QToolButton::clicked, this, [this] { doButtonClick(1111); });
    connect(u, &QToolButton::clicked, this, [this] { doButtonClick(1112); });
    m_SymbolViews.push_back({d, down.first, 0});
    m_SymbolViews.push_back({u, up.first, 0});
    placeButtons();
}

void CYRTextViewForNote::doButtonClick(int tag)
{
    const Range target = tag == 1111 ? m_EndRange : m_BeginRange;
    if (target.first < 0)
        return;
    // Bring the partner into view without moving the caret: the plain-text
    // view scrolls by lines.
    const QTextBlock block = document()->findBlock(int(target.first));
    // The rows that fit in the viewport; both lower bounds keep a tiny font or view from giving a
    // division by zero or no rows.
    const int lines = qMax(1, int(viewport()->height() / qMax(1.0, QFontMetricsF(font()).lineSpacing())));
    const int line = block.firstLineNumber() + lineInParagraph(block, int(target.first - block.position()));
    // The scroll bar counts rows, wrapped ones included. Taking off half a view centres the
    // target: row 200 with 40 rows on show scrolls to 180.
    verticalScrollBar()->setValue(qMax(0, line - lines / 2));
    // If the scroll bar already had that value, nothing scrolls and scrollContentsBy does not
    // place the buttons.
    placeButtons();
}

void CYRTextViewForNote::placeButtons()
{
    auto place = [&](std::vector<Anchored>& list) {
        for (Anchored& a : list) {
            if (!a.button)
                continue;
            QTextCursor c(document());
            // The text may have become shorter since the position was stored, so it is kept within
            // the document.
            c.setPosition(int(qBound<qint64>(0, a.position, qint64(document()->characterCount() - 1))));
            const QRect caret = cursorRect(c);
            int x = caret.x() + a.column * 45;
            if (x + kButton > viewport()->width())
                x = viewport()->width() - kButton;
            // Lines up the caret's bottom with a point half a button above it: for a caret 16 high
            // the button starts 4 above the caret.
            const int y = caret.y() - (kButton / 2 - caret.height());
            a.button->move(x, y);
        }
    };
    place(m_SymbolViews);
    // A code block's buttons stand in a row at the right end of the line of
    // its opening mark, which shows nothing else: above the code, never on it.
    for (Anchored& a : m_ShowTextViews) {
        if (!a.button)
            continue;
        QTextCursor c(document());
        c.setPosition(int(qBound<qint64>(0, a.position, qint64(document()->characterCount() - 1))));
        const QRect line = cursorRect(c);
        const int h = qMax(18, line.height() - 2);
        if (a.button->height() == h)
            continue;
        QFont f = a.button->font();
        f.setPixelSize(qMax(10, h * 3 / 5));
        a.button->setFont(f);
        const int w = QFontMetrics(f).horizontalAdvance(a.button->text()) + h;
        a.button->setFixedSize(w, h);
        a.button->setStyleSheet(buttonStyle(palette().color(QPalette::Base), h / 2));
    }
    // Right-aligned rows, one per block.
    for (std::size_t i = 0; i < m_ShowTextViews.size();) {
        std::size_t j = i;
        int width = 0;
        // Buttons of one block are found by their equal position, so they must stand next to each
        // other in the list.
        while (j < m_ShowTextViews.size() && m_ShowTextViews[j].position == m_ShowTextViews[i].position) {
            if (m_ShowTextViews[j].button)
                width += m_ShowTextViews[j].button->width() + 6;
            ++j;
        }
        QTextCursor c(document());
        c.setPosition(int(qBound<qint64>(0, m_ShowTextViews[i].position, qint64(document()->characterCount() - 1))));
        const QRect line = cursorRect(c);
        // Three buttons 50 wide take 168 with their gaps and start at 432 in a viewport of 600. A
        // row too wide for the viewport starts at the line's left edge instead.
        int x = qMax(line.x(), viewport()->width() - width);
        for (std::size_t k = i; k < j; ++k) {
            QToolButton* b = m_ShowTextViews[k].button;
            if (!b)
                continue;
            b->move(x, line.y() + (line.height() - b->height()) / 2);
            x += b->width() + 6;
        }
        i = j;
    }
}

void CYRTextViewForNote::scrollContentsBy(int dx, int dy)
{
    CYRTextViewForSearch::scrollContentsBy(dx, dy);
    // Must follow the base call, because cursorRect measures against the new scroll position.
    placeButtons();
}

void CYRTextViewForNote::resizeEvent(QResizeEvent* event)
{
    CYRTextViewForSearch::resizeEvent(event);
    placeButtons();
}

QList<QToolButton*> CYRTextViewForNote::symbolButtons() const
{
    QList<QToolButton*> out;
    for (const Anchored& a : m_SymbolViews)
        if (a.button)
            out.append(a.button);
    return out;
}

QList<QToolButton*> CYRTextViewForNote::showTextButtons() const
{
    QList<QToolButton*> out;
    for (const Anchored& a : m_ShowTextViews)
        if (a.button)
            out.append(a.button);
    return out;
}

void CYRTextViewForNote::clearShowTextViews()
{
    for (Anchored& a : m_ShowTextViews)
        delete a.button.data();
    m_ShowTextViews.clear();
    m_ShowTextRanges.clear();
    // Also takes the code colouring back, which was set from the same blocks.
    setCodeBlocks({}, {});
    viewport()->update();
}

namespace {
QString blockWord(const char* key) { return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key)); }
// Both tables are indexed by a button's column, so their entries must stay in the same order; the
// limit of 4 in the code below is their length.
const char* const kBlockTitles[] = {"copy", "save", "demoRun", "demoConsole"};
const char* const kBlockTips[] = {"demoCopyTip", "demoSaveTip", "demoRunTip", "demoConsoleTip"};
} // namespace

void CYRTextViewForNote::retitleBlockButtons()
{
    for (const Anchored& a : m_ShowTextViews) {
        if (!a.button || a.column < 0 || a.column >= 4)
            continue;
        a.button->setText(blockWord(kBlockTitles[a.column]));
        a.button->setToolTip(blockWord(kBlockTips[a.column]));
    }
}

void CYRTextViewForNote::showShowTextAndSaveButtonOnLearn(const std::function<void(int)>& action,
                                                          QMap<int, QString>* dict, int buttonNum)
{
    const QString text = plainText();
    if (text.isEmpty())
        return;
    clearShowTextViews();
    const CLessonDemoBlocks found = CLessonDemoBlocks::find(text);
    if (found.marks().empty())
        return;
    QStringList titles;
    QStringList tips;
    for (int k = 0; k < 4; ++k) {
        titles << blockWord(kBlockTitles[k]);
        tips << blockWord(kBlockTips[k]);
    }
    buttonNum = qBound(0, buttonNum, 4);
    // Tags run on across the blocks: with three buttons the first block gets 300 to 302 and the
    // second 303 to 305. A tag is thus unique within a run and finds its block's code in dict.
    int tag = buttonNum * 100;
    for (const CLessonDemoBlocks::Block& block : found.blocks()) {
        m_ShowTextRanges.push_back(block.coloured);
        for (int k = 0; k < buttonNum; ++k) {
            const int t = tag + k;
            QToolButton* b = createOneButtonWithTag(t, titles.at(k), block.position, k);
            b->setToolTip(tips.at(k));
            // The action is captured by copy, so it is still there when a click comes long after
            // this call.
            connect(b, &QToolButton::clicked, this, [action, t] {
                if (action)
                    action(t);
            });
            m_ShowTextViews.push_back({b, block.position, k});
            if (dict)
                dict->insert(t, block.code);
        }
        tag += buttonNum;
    }
    // Only the code is coloured as code; the marks are not shown.
    setCodeBlocks(m_ShowTextRanges, found.marks());
    placeButtons();
    viewport()->update();
}

void CYRTextViewForNote::paintHighlights(QPainter& painter, qint64 from, qint64 to)
{
    const CCodeSkin skin = CCodeSkin::current();
    // Block bands go under the search marks of the base class, and the bracket bands over both.
    // Blocks outside from and to are skipped, since a lesson can have many; there are at most two
    // brackets.
    for (const Range& r : m_ShowTextRanges)
        if (r.first <= to && r.first + r.second >= from)
            fillRange(painter, r, skin.navigationBarcolor);
    CYRTextViewForSearch::paintHighlights(painter, from, to);
    // The partner brackets stay readable on their band.
    const QColor band = platform::ColorContrast::band(skin.clickTextColor, palette().color(QPalette::Base),
                                                      palette().color(QPalette::Text));
    for (const Range& r : m_SymbolRanges)
        fillRange(painter, r, band);
}
