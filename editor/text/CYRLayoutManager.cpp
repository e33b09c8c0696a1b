#include "editor/text/CYRLayoutManager.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

CYRLayoutManager::CYRLayoutManager(QTextDocument* document) : QPlainTextDocumentLayout(document) {}

void CYRLayoutManager::setNormalFontColors(const CNormalAttributes& attributes)
{
    const bool relayout = attributes.lineSpace != m_NormalFontColors.lineSpace;
    m_NormalFontColors = attributes;
    if (relayout) {
        requestUpdate();
        emit documentSizeChanged(documentSize());
    }
}

void CYRLayoutManager::documentChanged(int from, int charsRemoved, int charsAdded)
{
    QTextDocument* doc = document();
    if (charsRemoved == 0 && charsAdded > 0 && from + charsAdded < doc->characterCount()
        && doc->characterAt(from + charsAdded - 1) == QChar::ParagraphSeparator)
        ++charsAdded;
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
}

void CYRLayoutManager::spaceLines(const QTextBlock& block) const
{
    QTextLayout* tl = block.layout();
    const int space = m_NormalFontColors.lineSpace;
    qreal y = 0;
    for (int i = 0; i < tl->lineCount(); ++i) {
        QTextLine line = tl->lineAt(i);
        if (!qFuzzyCompare(line.y() + 1, y + 1))
            line.setPosition(QPointF(line.x(), y));
        y += line.height() + space;
    }
}

namespace {

enum class Kind { Space, Word, Open, Close, Other };

Kind kindOf(QChar c)
{
    if (c.isSpace() && c != QChar::LineSeparator && c != QChar::ParagraphSeparator)
        return Kind::Space;
    if (c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_'))
        return Kind::Word;
    switch (c.unicode()) {
    case u'(': case u'[': case u'{':
        return Kind::Open;
    case u')': case u']': case u'}': case u',': case u'.': case u':': case u';':
        return Kind::Close;
    default:
        return Kind::Other;
    }
}

// Characters of scripts written without spaces: a line may break between
// any two of them.
bool breaksAnywhere(QChar c)
{
    switch (c.script()) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
        return true;
    default:
        return false;
    }
}

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

} // namespace

QBitArray CYRLayoutManager::codeLineStarts(QStringView text)
{
    const qsizetype n = text.size();
    QBitArray starts(n + 1);
    QChar quote;          // the quote of the string the scan is in, or null
    bool comment = false; // in a comment (to the end of the line)
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QChar::LineSeparator) {
            quote = QChar();
            comment = false;
            continue;
        }
        if (i > 0) {
            const QChar prev = text[i - 1];
            const Kind k = kindOf(c);
            const Kind pk = kindOf(prev);
            bool start = false;
            if (k == Kind::Space || prev == QChar::LineSeparator || c.isLowSurrogate())
                start = false;
            else if (!quote.isNull() && c == quote)
                start = false; // a string's closing quote stays with it
            else if (pk == Kind::Space)
                start = true;
            else if ((breaksAnywhere(c) || breaksAnywhere(prev)) && k != Kind::Close && pk != Kind::Open
                     && !isQuote(c) && !isQuote(prev))
                start = true;
            else if (k == Kind::Close)
                start = false;
            else if (pk == Kind::Open)
                start = true;
            else if (pk == Kind::Close)
                // Not inside a number such as 3.14.
                start = !(prev == QLatin1Char('.') && c.isDigit() && i > 1 && text[i - 2].isDigit());
            else if (!quote.isNull() || comment)
                start = false; // strings and comments break at spaces and after punctuation only
            else if (isQuote(c))
                start = pk != Kind::Word; // not after a prefix such as f or b
            else if (pk == Kind::Word && k == Kind::Word)
                start = false;
            else if (k == Kind::Open)
                start = pk == Kind::Other || pk == Kind::Open;
            else if (k == Kind::Other)
                start = false; // operators such as == stay with what they follow
            else
                start = true; // after an operator
            starts.setBit(i, start);
        }
        if (!quote.isNull()) {
            if (c == QLatin1Char('\\'))
                ++i; // the escaped character stays in the string
            else if (c == quote)
                quote = QChar();
        } else if (!comment) {
            if (c == QLatin1Char('#'))
                comment = true;
            else if (isQuote(c))
                quote = c;
        }
    }
    return starts;
}

bool CYRLayoutManager::breakBetweenWords(const QTextBlock& block) const
{
    QTextLayout* tl = block.layout();
    const int count = tl->lineCount();
    // Laid out by hand already (or not wrapping at all).
    if (count < 2 || tl->textOption().wrapMode() != QTextOption::WrapAtWordBoundaryOrAnywhere)
        return false;
    const QTextOption option = tl->textOption();
    // Marks the layout as looked at; the plain layout sets the option again.
    QTextOption checked = option;
    checked.setWrapMode(QTextOption::ManualWrap);
    const QString text = block.text();
    const int n = int(text.size());
    QBitArray starts;
    // Whether a line may end at end: at the text's end, after a line
    // separator, where a line may start, or inside a word wider than a line.
    auto endsWell = [&](int begin, int end) {
        if (end >= n || text.at(end - 1) == QChar::LineSeparator)
            return true;
        if (starts.isEmpty())
            starts = codeLineStarts(text);
        if (starts.testBit(end))
            return true;
        for (int i = end - 1; i > begin; --i) {
            if (starts.testBit(i))
                return false;
        }
        return true;
    };
    bool fine = true;
    for (int i = 0; i + 1 < count && fine; ++i) {
        const QTextLine line = tl->lineAt(i);
        fine = endsWell(line.textStart(), line.textStart() + line.textLength());
    }
    if (fine) {
        tl->setTextOption(checked);
        return false;
    }
    const qreal width = tl->lineAt(0).width();
    const qreal x = tl->lineAt(0).x();
    // Every character boundary may end a line; the words are kept here.
    QTextOption anywhere = option;
    anywhere.setWrapMode(QTextOption::WrapAnywhere);
    tl->setTextOption(anywhere);
    tl->beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = tl->createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        const int begin = line.textStart();
        const int end = begin + line.textLength();
        if (!endsWell(begin, end)) {
            int at = end - 1;
            while (at > begin && !starts.testBit(at))
                --at;
            // Just the characters before the line start found.
            line.setLineWidth(line.cursorToX(at) - line.cursorToX(begin) + 0.5);
        }
        line.setPosition(QPointF(x, y));
        y += line.height();
        if (line.leading() < 0)
            y += qCeil(line.leading());
    }
    tl->endLayout();
    tl->setTextOption(checked);
    if (block.lineCount() != tl->lineCount()) {
        QTextBlock(block).setLineCount(tl->lineCount());
        auto* self = const_cast<CYRLayoutManager*>(this);
        emit self->documentSizeChanged(documentSize());
    }
    return true;
}

QRectF CYRLayoutManager::blockBoundingRect(const QTextBlock& block) const
{
    QRectF r = spacedBlockRect(block);
    if (m_EndRoom > 0 && !r.isNull() && !block.next().isValid())
        r.setHeight(r.height() + m_EndRoom);
    return r;
}

void CYRLayoutManager::setEndRoom(int points)
{
    points = qMax(0, points);
    if (points == m_EndRoom)
        return;
    m_EndRoom = points;
    // The view sets its scroll range again.
    emit documentSizeChanged(documentSize());
    emit update();
}

QRectF CYRLayoutManager::spacedBlockRect(const QTextBlock& block) const
{
    QRectF r = QPlainTextDocumentLayout::blockBoundingRect(block);
    if (block.isVisible() && !r.isNull() && breakBetweenWords(block))
        r = QPlainTextDocumentLayout::blockBoundingRect(block);
    const int space = m_NormalFontColors.lineSpace;
    if (space <= 0 || !block.isVisible() || r.isNull())
        return r;
    QTextLayout* tl = block.layout();
    if (tl->lineCount() == 0)
        return r;
    spaceLines(block);
    const QTextLine last = tl->lineAt(tl->lineCount() - 1);
    qreal height = last.y() + last.height() + space;
    if (!block.next().isValid())
        height += document()->documentMargin();
    r.setHeight(height);
    return r;
}

int CYRLayoutManager::paraNumberForLocation(qint64 location) const
{
    return document()->findBlock(int(location)).blockNumber();
}
