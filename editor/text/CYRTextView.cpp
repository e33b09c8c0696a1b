/*
 * Sets a plain-text editor on its own document, layout and storage, and paints a gutter of line
 * numbers beside it. A paragraph of the document may hold several joined lines or only a piece of
 * a long one, so the view asks the storage about lines instead of counting paragraphs. The range
 * of the caret's line lives in the layout: cursor moves write it and the gutter's painting reads
 * it. Colours go from the skin and the word colours into the token map and on to the storage, and
 * paragraphs still without colours get them just before they are painted.
 */
#include "editor/text/CYRTextView.h"

#include "editor/engine/CCodeSkin.h"
#include "editor/engine/CWordColorManager.h"
#include "editor/text/CYRLayoutManager.h"
#include "editor/text/CYRTextStorage.h"
#include "platform/core/ColorContrast.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetricsF>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

// Holds nothing but a pointer to its parent view and leaves the painting to it, because the
// geometry calls needed, such as firstVisibleBlock and contentOffset, are protected members of
// QPlainTextEdit.
class CLineNumberGutter : public QWidget {
public:
    explicit CLineNumberGutter(CYRTextView* view) : QWidget(view), m_View(view)
    {
        setObjectName(QStringLiteral("lineNumberGutter"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        m_View->paintGutter(p);
    }

private:
    CYRTextView* m_View;
};

} // namespace

CYRTextView::CYRTextView(QWidget* parent) : CYRTextViewForNote(parent)
{
    auto* doc = new QTextDocument(this);
    m_LayoutManager = new CYRLayoutManager(doc);
    // QPlainTextEdit accepts only a document whose layout derives from QPlainTextDocumentLayout,
    // so the layout has to be in place before setDocument.
    doc->setDocumentLayout(m_LayoutManager);
    m_Storage = new CYRTextStorage(this);
    m_Storage->attachDocument(doc);
    setDocument(doc);
    // A typed or pasted U+2028 or U+2029 stays the character it is.
    setTextInserter([this](QTextCursor& c, const QString& text) { m_Storage->insertFileText(c, text); });
    m_Gutter = new CLineNumberGutter(this);
    // No number has zero digits, so the first width check cannot return early.
    m_LineNumLengs = 0;
    // This changes the font and sizes the gutter. The font change reaches changeEvent, which uses
    // the storage, and the width check uses the layout and the gutter, so all three must exist by
    // now.
    _commonSetup();
    m_Tokens.clear();
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CYRTextView::changeLayoutManagerSelectRage);
    // A non-zero dy is a scroll: the gutter's pixels move along and only the uncovered strip needs
    // painting. Otherwise just the rows of the changed rect are painted; its y serves for both
    // widgets because the viewport has no top margin.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (dy)
            m_Gutter->scroll(0, dy);
        else
            m_Gutter->update(0, rect.y(), m_Gutter->width(), rect.height());
    });
    // Output parsed behind the display: the shown part gets its colours,
    // and the view is drawn once more when the whole text is parsed.
    connect(m_Storage, &CYRTextStorage::parsedBehind, this, [this](qint64 from, qint64 to) {
        const QTextBlock first = firstVisibleBlock();
        if (!first.isValid() || to < first.position())
            return;
        // With positions 500 to 900 on show in a text of 5000, a parsed stretch 0 to 499 has
        // already returned above, 1000 to 2000 paints nothing, and 800 to 1000 paints the view.
        const int lastShown = cursorForPosition(viewport()->rect().bottomRight()).position();
        if (from <= lastShown || to >= m_Storage->string().size())
            viewport()->update();
    });
    // After the storage, which counts the lines.
    connect(doc, &QTextDocument::contentsChanged, this, [this] { checkAndChangeGutterWidth(false); });
}

CYRTextView::~CYRTextView() = default;

void CYRTextView::_commonSetup()
{
    QFont f = font();
    f.setPointSize(16);
    setFont(f);
    m_LineCursorEnabled = true;
    checkAndChangeGutterWidth(false);
}

QString CYRTextView::plainText() const
{
    return m_Storage->string();
}

// The text colour is adjusted against the same background that is returned with it, so the two
// must be used together.
CNormalAttributes CYRTextView::normalAttributesForFont(const QFont& font) const
{
    const CCodeSkin skin = CCodeSkin::current();
    const QColor back = skin.specialBackColor2;
    return {font, platform::ColorContrast::readable(skin.textColor, {back}), skin.lineSpace, back};
}

void CYRTextView::createAllToken()
{
    const CWordColorManager* m = CWordColorManager::getWordColorManager();
    // Every token stays readable on the view's background.
    const QColor back = CCodeSkin::current().specialBackColor2;
    auto fmt = [&back](const QColor& c) {
        QTextCharFormat f;
        f.setForeground(platform::ColorContrast::readable(c, {back}));
        return f;
    };
    // The keys are fixed token numbers: 1 comments, 2 digits, 3 strings, 4 key words, 5 objects.
    // Filling the map changes nothing on screen by itself; changeAttributedString hands it to the
    // storage afterwards.
    m_Tokens.clear();
    m_Tokens.insert(4, fmt(m->getKeyWordColor()));
    m_Tokens.insert(5, fmt(m->getObjectColor()));
    m_Tokens.insert(2, fmt(m->getDigiterColor()));
    m_Tokens.insert(3, fmt(m->getStringColor()));
    m_Tokens.insert(1, fmt(m->getCommentsColor()));
}

void CYRTextView::setCodeBlocks(const std::vector<Range>& blocks, const std::vector<Range>& hiddenMarks)
{
    m_Storage->setCodeBlocks(blocks, hiddenMarks);
}

void CYRTextView::changeLineTextFont(const QFont& font)
{
    const CNormalAttributes attrs = normalAttributesForFont(font);
    m_LayoutManager->setNormalFontColors(attrs);
    m_Storage->setNormalFontColors(attrs);
    // Setting the font raises a font change, which sets the tab width and counts lines again, so
    // an equal font is not set twice.
    if (this->font() != attrs.font)
        setFont(attrs.font);
    // paintCutCharacters draws with the document's default font, which therefore has to match the
    // text.
    document()->setDefaultFont(attrs.font);
    QPalette pal = palette();
    // An invalid background leaves the base colour as it is, and the palette is set only when one
    // of the two colours really differs.
    const bool back = attrs.background.isValid() && pal.color(QPalette::Base) != attrs.background;
    if (pal.color(QPalette::Text) != attrs.color || back) {
        pal.setColor(QPalette::Text, attrs.color);
        if (attrs.background.isValid())
            pal.setColor(QPalette::Base, attrs.background);
        setPalette(pal);
    }
}

// With a false flag nothing changes, not even the font. A null font keeps the present one. With
// word colours off, the storage is given an empty map along with the flag.
void CYRTextView::changeAttributedString(bool flag, const QFont* font)
{
    if (!flag)
        return;
    const bool on = CWordColorManager::getWordColorManager()->getIsUseWordColor();
    if (on)
        createAllToken();
    else
        m_Tokens.clear();
    changeLineTextFont(font ? *font : this->font());
    m_Storage->setIsUseWordColor(on);
    m_Storage->setTokens(m_Tokens);
}

void CYRTextView::doAllTextRefresh()
{
    viewport()->update();
    // characterCount() includes the final paragraph end, so one less is the length of the text.
    // The update above only schedules a paint, which comes after the styles are applied.
    m_Storage->applyStylesToRange(0, document()->characterCount() - 1);
}

int CYRTextView::endRoom() const
{
    return m_LayoutManager->endRoom();
}

void CYRTextView::setEndRoom(int points)
{
    m_LayoutManager->setEndRoom(points);
}

void CYRTextView::checkAndChangeGutterWidth(bool force)
{
    // Joined lines make fewer paragraphs than lines, so then the storage gives the count. A
    // reservation can only raise the number, never lower it.
    const qint64 lines = std::max(m_GutterReservedLines,
                                  m_Storage->joinsLines() ? m_Storage->lineCount() : qint64(document()->blockCount()));
    // As wide as the digits of the last line's number: on a narrow pane every
    // digit more is taken from the text.
    const QString number = QString::number(lines);
    // Only the number of digits matters: going from 120 to 150 lines returns here, going from 999
    // to 1000 measures again. Use force when the digits are the same but their width may not be.
    const qsizetype digits = number.size();
    if (digits == m_LineNumLengs && !force)
        return;
    m_LineNumLengs = digits;
    const qreal measured = QFontMetricsF(font()).horizontalAdvance(number);
    // A number measured at 36.4 gives 41; a single digit measured at 9 would give 14 and is raised
    // to 25.
    const double width = qMax(25.0, std::floor(measured + 5));
    // The layout learns the width before the margins change, because new margins resize the
    // viewport and resizeEvent reads the width back from the layout.
    m_LayoutManager->setGutterWidth(width);
    setViewportMargins(int(width), 0, 0, 0);
    const QRect cr = contentsRect();
    // The extra pixel lies past the text margin and takes the edge line that paintGutter draws at
    // x = gutter width.
    m_Gutter->setGeometry(cr.left(), cr.top(), int(width) + 1, cr.height());
    m_Gutter->update();
}

void CYRTextView::reserveGutterForLines(qint64 lines)
{
    m_GutterReservedLines = std::max<qint64>(0, lines);
    checkAndChangeGutterWidth(false);
}

void CYRTextView::resizeEvent(QResizeEvent* event)
{
    CYRTextViewForNote::resizeEvent(event);
    // The gutter is a child of the view and not of the viewport, so nothing else moves it when the
    // view changes size.
    const QRect cr = contentsRect();
    m_Gutter->setGeometry(cr.left(), cr.top(), int(m_LayoutManager->gutterWidth()) + 1, cr.height());
    // A new width lays every paragraph out again, each counted as one line
    // until it is shown: joined lines are counted again.
    if (event->oldSize().width() != event->size().width())
        m_Storage->recountUnlaidLines();
}

void CYRTextView::changeEvent(QEvent* event)
{
    CYRTextViewForNote::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // A tab of a file's text is as wide as the four spaces a typed one gives.
        setTabStopDistance(QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')) * 4);
        // Another font breaks the lines at other places, so the counts go stale just as they do
        // after a new width.
        m_Storage->recountUnlaidLines();
    }
}

void CYRTextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    CYRTextViewForNote::mouseDoubleClickEvent(event);
    // Time and place are kept so that the next press can be recognised as the third click.
    m_DoubleClick.start();
    m_DoubleClickAt = event->position().toPoint();
}

void CYRTextView::mousePressEvent(QMouseEvent* event)
{
    // The third press must be a left one, come within the double-click interval and land near the
    // second. The timer is then invalidated whatever the result, so a fourth press does not count
    // as another triple click.
    const bool triple = event->button() == Qt::LeftButton && m_DoubleClick.isValid()
        && m_DoubleClick.elapsed() < QApplication::doubleClickInterval()
        && (event->position().toPoint() - m_DoubleClickAt).manhattanLength() < QApplication::startDragDistance();
    m_DoubleClick.invalidate();
    CYRTextViewForNote::mousePressEvent(event);
    // When lines are not joined, the paragraph that the base class selects on a triple click is
    // left as it is.
    if (!triple || !m_Storage->joinsLines())
        return;
    const auto [start, length] = m_Storage->lineRangeAt(cursorForPosition(event->position().toPoint()).position());
    // The length counts the line's end, which the selection leaves out: start 10 and length 6
    // select 10 to 15. The bound is the last position a cursor can take in the document.
    const qint64 end = qMin(start + length - 1, qint64(document()->characterCount() - 1));
    QTextCursor c(document());
    c.setPosition(int(start));
    c.setPosition(int(end), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void CYRTextView::paintEvent(QPaintEvent* event)
{
    if (m_Storage->hasUncolouredBlocks()) {
        QAbstractTextDocumentLayout* layout = document()->documentLayout();
        const int lines = document()->lineCount();
        {
            // The paint below lays the paragraphs out again; the layout need
            // not ask for another paint.
            const QSignalBlocker quiet(layout);
            const int height = viewport()->height();
            const QPointF offset = contentOffset();
            // Asking for a paragraph's geometry may lay it out, so the walk goes down from the top
            // and stops at the first one below the viewport. The rest keep their deferred colours
            // until they are shown.
            for (QTextBlock b = firstVisibleBlock(); b.isValid(); b = b.next()) {
                if (blockBoundingGeometry(b).translated(offset).top() > height)
                    break;
                m_Storage->colourBlock(b);
            }
        }
        // Paragraphs laid out here for the first time took their rows: the
        // scroll bar counts them.
        if (document()->lineCount() != lines)
            emit layout->documentSizeChanged(layout->documentSize());
    }
    // The base class draws the text and its selection first; the cut characters are then added on
    // top.
    CYRTextViewForNote::paintEvent(event);
    if (m_Storage->drawsCutCharacters())
        paintCutCharacters();
}

// A long line cut into paragraphs lost a character at each cut (see
// CYRTextStorage::appendText): it is drawn where the caret before it stands,
// at the end of the last line of the paragraph, in the room the layout keeps
// there.
void CYRTextView::paintCutCharacters()
{
    QPainter painter(viewport());
    painter.setFont(document()->defaultFont());
    const QTextCursor caret = textCursor();
    const int height = viewport()->height();
    const QPointF offset = contentOffset();
    const QPalette pal = palette();
    for (QTextBlock b = firstVisibleBlock(); b.isValid(); b = b.next()) {
        const QRectF geo = blockBoundingGeometry(b).translated(offset);
        if (geo.top() > height)
            break;
        // Null means that no character was cut after this paragraph. Spaces and separators have
        // nothing to draw, and a paragraph that is hidden or has no laid-out line has no place to
        // draw it.
        const QChar cut = m_Storage->cutCharacterAfter(b);
        const QTextLayout* layout = b.layout();
        if (cut.isNull() || cut == QLatin1Char(' ') || cut == QChar::LineSeparator || cut == QChar::ParagraphSeparator
            || !b.isVisible() || layout->lineCount() == 0)
            continue;
        const QTextLine line = layout->lineAt(layout->lineCount() - 1);
        const QString glyph(cut);
        // A block's length counts its paragraph end, so length - 1 is the caret place after its
        // last character.
        const QPointF at(geo.left() + line.cursorToX(b.length() - 1), geo.top() + line.y());
        // The paragraph end stands at the cut character's position: a block at 100 with length 51
        // has it at 150. It counts as selected when the selection starts at or before 150 and ends
        // after it; a bare caret never matches.
        const int position = b.position() + b.length() - 1;
        const bool selected = caret.selectionStart() <= position && position < caret.selectionEnd();
        if (selected) {
            const QRectF box(at, QSizeF(painter.fontMetrics().horizontalAdvance(glyph), line.height()));
            painter.fillRect(box, pal.brush(QPalette::Highlight));
            painter.setPen(pal.color(QPalette::HighlightedText));
        } else {
            painter.setPen(pal.color(QPalette::Text));
        }
        // drawText takes the baseline, so the line's ascent is added to its top.
        painter.drawText(QPointF(at.x(), at.y() + line.ascent()), glyph);
    }
}

QMimeData* CYRTextView::createMimeDataFromSelection() const
{
    const QTextCursor c = textCursor();
    if (!m_Storage->hasCutLineIn(c.selectionStart(), c.selectionEnd()))
        return CYRTextViewForNote::createMimeDataFromSelection();
    // The document has paragraph ends where a long line was cut.
    auto* data = new QMimeData;
    // The selection's document positions index the storage's string directly, which relies on a
    // cut character and its paragraph end taking the same single place.
    data->setText(m_Storage->string().mid(c.selectionStart(), c.selectionEnd() - c.selectionStart()));
    return data;
}

void CYRTextView::changeLayoutManagerSelectRage()
{
    if (!m_LineCursorEnabled)
        return;
    // With a selection, the line where it starts is marked, wherever the moving end is.
    const int caret = textCursor().selectionStart();
    std::pair<qint64, qint64> line;
    if (m_Storage->joinsLines()) {
        line = m_Storage->lineRangeAt(caret);
    } else {
        const QTextBlock block = document()->findBlock(caret);
        // The length includes the paragraph end, so even an empty paragraph has length 1 and can
        // overlap its row in paintGutter.
        line = {block.position(), block.length()};
    }
    // Moving within one line gives the same range and needs no new gutter painting.
    if (line.first == m_LayoutManager->selectedLocation() && line.second == m_LayoutManager->selectedLength())
        return;
    m_LayoutManager->setSelectedRange(line.first, line.second);
    m_Gutter->update();
}

void CYRTextView::setText(const QString& text)
{
    // New lines take the line end most lines have.
    m_Storage->setLineEnd(CYRTextStorage::mostCommonLineEnd(text));
    QTextCursor c(document());
    c.select(QTextCursor::Document);
    const bool small = text.size() <= CYRTextStorage::kColourAtOnceUnits;
    if (small && CYRTextStorage::hasOnlyNewlines(text) && m_Storage->lineEnd() == QLatin1String("\n")) {
        c.insertText(text);
    } else {
        // A long text is coloured where it is shown and parsed behind; the
        // storage marks line ends of other kinds.
        c.removeSelectedText();
        // Each \r\n is counted once as \n and once as \r, so one is taken off again. For
        // "a\r\nb\rc\n" that is 2 + 2 - 1 + 1 = 4 lines, the last one empty.
        reserveGutterForLines(text.count(QLatin1Char('\n')) + text.count(QLatin1Char('\r'))
                              - text.count(QLatin1String("\r\n")) + 1);
        m_Storage->appendFileText(text, nullptr, text.size() > CYRTextStorage::kJoinFileLinesUnits);
        // The real count is known now; left in place, the reservation would keep the gutter wide
        // after lines are deleted.
        m_GutterReservedLines = 0;
        // A text under the limit can still come this way because of its line ends; it is coloured
        // now and not left for paintEvent.
        if (small)
            m_Storage->ensureColoured();
    }
    checkAndChangeGutterWidth(false);
}

void CYRTextView::setTextFullPath(const QString& path)
{
    m_LayoutManager->setTextFilePath(path);
}

void CYRTextView::paintGutter(QPainter& painter)
{
    const CCodeSkin skin = CCodeSkin::current();
    const CNormalAttributes& attrs = m_LayoutManager->normalFontColors();
    const double gutter = m_LayoutManager->gutterWidth();
    painter.setFont(font());
    const QColor numberColor = attrs.color.isValid() ? attrs.color : skin.textColor;
    // The caret's line number stands on its band: it reads there too.
    const QColor back = palette().color(QPalette::Base);
    const QColor onBand = platform::ColorContrast::readable(
        numberColor, {platform::ColorContrast::over(skin.clickDownTextColor, back)});
    const qint64 caretFrom = m_LayoutManager->selectedLocation();
    const qint64 caretTo = caretFrom + m_LayoutManager->selectedLength();
    const bool joined = m_Storage->joinsLines();
    const int height = m_Gutter->height();
    QTextBlock block = firstVisibleBlock();
    const QPointF offset = contentOffset();
    while (block.isValid()) {
        const QRectF geo = blockBoundingGeometry(block).translated(offset);
        if (geo.top() > height)
            break;
        if (block.isVisible() && geo.bottom() >= 0) {
            const QTextLayout* layout = block.layout();
            const qint64 bpos = block.position();
            // A paragraph of joined lines numbers each line after a separator.
            const QString text = joined ? block.text() : QString();
            // The storage counts lines from zero, the gutter shows them from one.
            qint64 number = m_Storage->firstLineOfParagraph(block) + 1;
            int scanned = 0;
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const int start = line.textStart();
                // scanned keeps its value from row to row, so the text is walked once. If the
                // paragraph's first number is 10 and separators stand at 2 and 5, rows starting at
                // 0, 3 and 6 get 10, 11 and 12. Unjoined text is empty here and the loop ends at
                // once.
                for (; scanned < start && scanned < text.size(); ++scanned) {
                    if (text.at(scanned) == QChar::LineSeparator)
                        ++number;
                }
                const qint64 from = bpos + start;
                // An empty row counts as one position long, or the caret's range could never
                // overlap it.
                const qint64 to = from + qMax(1, line.textLength());
                const QRectF r(0, geo.top() + line.y(), gutter, line.height());
                const bool atCaret = from < caretTo && caretFrom < to;
                if (atCaret)
                    painter.fillRect(r, skin.clickDownTextColor);
                // Wrapped rows get no number. A first row has one unless its paragraph continues a
                // cut line, a later row only when the character before it is a separator. Testing
                // joined first keeps at() off the empty string.
                const bool startsLine = (start == 0 && !m_Storage->continuesLine(block))
                    || (start > 0 && joined && text.at(start - 1) == QChar::LineSeparator);
                if (startsLine) {
                    painter.setPen(atCaret ? onBand : numberColor);
                    painter.drawText(r.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignTop, QString::number(number));
                }
            }
        }
        block = block.next();
    }
    painter.fillRect(QRectF(gutter, 0, 0.5, height), skin.borderColor);
}
