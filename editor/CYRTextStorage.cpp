/*
 * Keeps a plain copy of the document's text and its parsed units in step with each edit, and
 * steers the highlighter that colours from them. The document's contentsChange drives it: the copy
 * is patched, the touched range parsed again, and the highlighter told how far to recolour. Text
 * added by appendText is parsed at once, but its paragraphs are only marked in m_Uncoloured, until
 * colourBlock or ensureColoured colours them.
 */
#include "editor/CYRTextStorage.h"

#include "editor/CLanguageAnalysis.h"
#include "editor/CYRSyntaxHighlighter.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <limits>

CYRTextStorage::CYRTextStorage(QObject* parent) : QObject(parent) {}

CYRTextStorage::~CYRTextStorage() = default;

void CYRTextStorage::attachDocument(QTextDocument* document)
{
    m_Document = document;
    // Parse before the highlighter hears of a change: connect first.
    connect(document, &QTextDocument::contentsChange, this, &CYRTextStorage::onContentsChange);
    // The highlighter connects to the document in its constructor, and Qt calls slots in order of
    // connection.
    m_Highlighter = new CYRSyntaxHighlighter(this, document);
    // characterCount includes the final paragraph separator, which m_Text leaves out.
    m_Text = documentText(0, document->characterCount() - 1);
    m_BlockCount = document->blockCount();
    reInitParserUnitList();
}

QString CYRTextStorage::documentText(int from, int length) const
{
    if (length <= 0)
        return {};
    QTextCursor c(m_Document);
    c.setPosition(from);
    c.setPosition(from + length, QTextCursor::KeepAnchor);
    QString s = c.selectedText();
    // One character replaces one, so positions in m_Text equal document positions.
    s.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return s;
}

void CYRTextStorage::onContentsChange(int from, int charsRemoved, int charsAdded)
{
    // Colours applied by colourBlock change no text.
    if (m_Colouring)
        return;
    // Moves the old marks first, since the marking below uses the new paragraph numbers.
    followBlockCount(from);
    const int length = m_Document->characterCount() - 1;
    // The document may count its final paragraph separator in the change.
    const int added = qBound(0, charsAdded, length - from);
    // Derived from the sizes, not from charsRemoved: with 12 characters before, 15 now and 5
    // added, 10 were kept, so 2 were removed.
    const int removed = int(m_Text.size()) - (length - added);
    // A change that does not fit the copy cannot be patched in, so everything is read and parsed
    // again.
    if (from < 0 || from > m_Text.size() || removed < 0 || from + removed > m_Text.size()) {
        m_Text = documentText(0, length);
        reInitParserUnitList();
        if (m_Deferring) {
            markUncoloured(0, m_Document->blockCount() - 1);
        } else {
            // The highlighter's test is a strict less-than: with length 10 and an empty last
            // paragraph at 10, only a limit of 11 still reaches it.
            m_Highlighter->setRecolourUntil(length + 1);
        }
        emit unitsChanged(0, length);
        return;
    }
    Q_UNUSED(charsRemoved);
    // A pure append whose size matches can reuse the caller's string and spare reading it back
    // through a cursor.
    if (m_AppendedText && removed == 0 && from == m_Text.size() && added == m_AppendedText->size())
        m_Text += *m_AppendedText;
    else
        m_Text.replace(from, removed, documentText(from, added));
    const auto [location, count] = startParserInRange(from, removed, added);
    if (m_Deferring) {
        // Every paragraph from the first re-made one on waits for its colours.
        markUncoloured(m_Document->findBlock(int(location)).blockNumber(), m_Document->blockCount() - 1);
    } else {
        // The highlighter goes on from the edit to the end of the re-made range;
        // re-made paragraphs before the edit are recoloured from here.
        m_Highlighter->setRecolourUntil(location + count);
        if (location < m_Document->findBlock(from).position())
            m_Highlighter->rehighlightBlock(m_Document->findBlock(int(location)));
    }
    emit unitsChanged(location, count);
}

// Keeps the deferred marks on their paragraphs when paragraphs are added or
// removed before them.
void CYRTextStorage::followBlockCount(int from)
{
    const int count = m_Document->blockCount();
    const int delta = count - m_BlockCount;
    // Updated before the early return, or the next change would compute a wrong delta.
    m_BlockCount = count;
    if (delta == 0 || m_UncolouredCount == 0)
        return;
    // The paragraph holding the edit's start keeps its own mark; the shift begins after it. If
    // paragraph 2 gains two, the mark of 3 moves to 5; if it loses two, the marks of 3 and 4 go
    // and 5 becomes 3.
    const size_t at = size_t(m_Document->findBlock(from).blockNumber()) + 1;
    if (at >= m_Uncoloured.size())
        return;
    if (delta > 0) {
        m_Uncoloured.insert(m_Uncoloured.begin() + qptrdiff(at), size_t(delta), false);
    } else {
        const size_t end = std::min(m_Uncoloured.size(), at + size_t(-delta));
        // Counted before the erase, while the dropped marks can still be read.
        m_UncolouredCount -= std::count(m_Uncoloured.begin() + qptrdiff(at), m_Uncoloured.begin() + qptrdiff(end), true);
        m_Uncoloured.erase(m_Uncoloured.begin() + qptrdiff(at), m_Uncoloured.begin() + qptrdiff(end));
    }
}

void CYRTextStorage::markUncoloured(int fromBlock, int toBlock)
{
    if (fromBlock < 0 || toBlock < fromBlock)
        return;
    if (m_Uncoloured.size() <= size_t(toBlock))
        m_Uncoloured.resize(size_t(toBlock) + 1, false);
    for (size_t i = size_t(fromBlock); i <= size_t(toBlock); ++i) {
        // Only fresh marks are counted, so m_UncolouredCount stays equal to the number of set
        // flags.
        if (!m_Uncoloured[i]) {
            m_Uncoloured[i] = true;
            ++m_UncolouredCount;
        }
    }
}

// _q_reformatBlocks is a private slot of QSyntaxHighlighter, so it is connected by name.
// Connecting again puts it behind onContentsChange, which keeps parsing ahead of colouring.
void CYRTextStorage::setHighlighterFollows(bool follows)
{
    // The highlighter recolours every changed paragraph at once; while an
    // append defers the colours it must not hear of the change.
    if (follows)
        connect(m_Document, SIGNAL(contentsChange(int,int,int)), m_Highlighter, SLOT(_q_reformatBlocks(int,int,int)));
    else
        disconnect(m_Document, SIGNAL(contentsChange(int,int,int)), m_Highlighter, SLOT(_q_reformatBlocks(int,int,int)));
}

void CYRTextStorage::appendText(const QString& text)
{
    if (!m_Document || text.isEmpty())
        return;
    // The document turns these into paragraph breaks: such text is read back
    // from the document instead.
    bool plain = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\r' || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1) {
            plain = false;
            break;
        }
    }
    // Set before the insert, because contentsChange arrives while insertText runs. m_AppendedText
    // points at the caller's string and is cleared before returning.
    m_Deferring = true;
    m_AppendedText = plain ? &text : nullptr;
    setHighlighterFollows(false);
    QTextCursor c(m_Document);
    c.movePosition(QTextCursor::End);
    c.insertText(text);
    setHighlighterFollows(true);
    m_AppendedText = nullptr;
    m_Deferring = false;
}

void CYRTextStorage::colourBlock(const QTextBlock& block)
{
    const size_t n = size_t(block.blockNumber());
    // An invalid block has number -1, which becomes a huge size_t and fails the size test. A
    // paragraph without a mark is left as it is, so repeated calls cost little.
    if (!block.isValid() || n >= m_Uncoloured.size() || !m_Uncoloured[n])
        return;
    m_Uncoloured[n] = false;
    if (--m_UncolouredCount == 0)
        m_Uncoloured.clear();
    m_Colouring = true;
    m_Highlighter->setRecolourUntil(-1); // this paragraph only
    m_Highlighter->rehighlightBlock(block);
    m_Colouring = false;
}

// Expects m_Text to hold the edit already; oldLength counts the characters replaced at location,
// newLength those now there. Returns the start and length of the range parsed again.
std::pair<qint64, qint64> CYRTextStorage::startParserInRange(qint64 location, qint64 oldLength, qint64 newLength)
{
    const auto r = CLanguageAnalysis::parserEdit(m_ParserUnitList, m_Text, location, oldLength, newLength);
    return {r.location, r.length};
}

void CYRTextStorage::reInitParserUnitList()
{
    CLanguageAnalysis::parseWhole(m_ParserUnitList, m_Text);
}

// Changes only the document; m_Text and the units follow through onContentsChange. A length of 0
// just inserts.
void CYRTextStorage::replaceCharactersInRange(qint64 location, qint64 length, const QString& string)
{
    if (!m_Document)
        return;
    QTextCursor c(m_Document);
    c.setPosition(int(location));
    c.setPosition(int(location + length), QTextCursor::KeepAnchor);
    c.insertText(string);
}

void CYRTextStorage::applyStylesToRange(qint64 location, qint64 length)
{
    performReplacementsForRange(location, length);
}

void CYRTextStorage::performReplacementsForRange(qint64 location, qint64 length)
{
    if (!m_Document || location < 0)
        return;
    // Covering the whole text recolours each paragraph, deferred ones included, so their marks are
    // dropped first.
    if (location == 0 && length >= m_Document->characterCount() - 1) {
        m_Uncoloured.clear();
        m_UncolouredCount = 0;
        m_Highlighter->rehighlight();
        return;
    }
    // The paragraph holding the range's end is recoloured too; if the end lies past the document,
    // this block is invalid and the loop runs to the last paragraph.
    const QTextBlock last = m_Document->findBlock(int(location + length));
    for (QTextBlock b = m_Document->findBlock(int(location)); b.isValid(); b = b.next()) {
        m_Highlighter->rehighlightBlock(b);
        if (b == last)
            break;
    }
}

void CYRTextStorage::ensureColoured()
{
    if (!m_Highlighter || !m_Document)
        return;
    // No formats on the first paragraph is taken to mean that nothing is coloured yet; otherwise
    // only marked paragraphs are done, ending once no marks remain.
    if (m_Document->firstBlock().layout()->formats().isEmpty()) {
        performReplacementsForRange(0, m_Document->characterCount() - 1);
        return;
    }
    for (QTextBlock b = m_Document->firstBlock(); b.isValid() && hasUncolouredBlocks(); b = b.next())
        colourBlock(b);
}

QList<CParserUnit> CYRTextStorage::getClassMethonList() const
{
    QList<CParserUnit> out;
    // Stored locations lack the shift handed to the callback, so it is added to the copy, not to
    // the list's own unit, to give real text positions.
    m_ParserUnitList.forEachIn(0, std::numeric_limits<qint64>::max(), [&](const CParserUnit& u, qint64 shift) {
        if (u.type() == 6 || u.type() == 7) {
            out.append(u);
            out.last().addRangeLocation(shift);
        }
    });
    return out;
}
