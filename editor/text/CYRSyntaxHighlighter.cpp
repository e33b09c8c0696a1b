/*
 * Turns the storage's parser units into layout formats, one paragraph per call from
 * QSyntaxHighlighter. A changed block state makes Qt go on to the next paragraph, so flipping it
 * carries recolouring up to the limit the storage set beforehand. Hidden marks are formatted
 * first, then token colours.
 */
#include "editor/text/CYRSyntaxHighlighter.h"

#include "editor/text/CYRTextStorage.h"

#include <QTextBlock>

CYRSyntaxHighlighter::CYRSyntaxHighlighter(CYRTextStorage* storage, QTextDocument* document)
    : QSyntaxHighlighter(document), m_Storage(storage)
{
}

void CYRSyntaxHighlighter::highlightBlock(const QString& text)
{
    const QTextBlock block = currentBlock();
    const qint64 pos = block.position();
    const qint64 end = pos + text.size();
    // Go on to the next paragraph while it lies in the re-made range.
    if (pos + block.length() < m_RecolourUntil)
        setCurrentBlockState(currentBlockState() == 1 ? 0 : 1);

    // Returning only after the state flip lets an empty or overlong paragraph still pass
    // recolouring on.
    if (text.isEmpty() || m_Storage->inUncolouredLongLine(block))
        return;
    // Marks that are not shown: drawn in no colour.
    for (const auto& [at, length] : m_Storage->hiddenMarks()) {
        // Clipped to the paragraph: a mark at 8 of length 5, in a paragraph starting at 10,
        // formats three characters from offset 0.
        const qint64 a = qMax(at, pos);
        const qint64 b = qMin(at + length, end);
        if (b > a) {
            QTextCharFormat hidden;
            hidden.setForeground(Qt::transparent);
            setFormat(int(a - pos), int(b - a), hidden);
        }
    }
    const auto& tokens = m_Storage->tokens();
    if (!m_Storage->isUseWordColor() || tokens.isEmpty())
        return;
    const auto& blocks = m_Storage->codeBlocks();
    auto colourIn = [&](qint64 a, qint64 b, const QTextCharFormat& f) {
        if (b > a)
            setFormat(int(a - pos), int(b - a), f);
    };
    auto colour = [&](const CParserUnit& u, qint64 shift) {
        const auto it = tokens.constFind(u.type());
        if (it == tokens.constEnd())
            return;
        const qint64 a = qMax(u.location() + shift, pos);
        const qint64 b = qMin(u.end() + shift, end);
        if (blocks.empty()) {
            colourIn(a, b, *it);
            return;
        }
        // Prose between code blocks keeps the text colour.
        for (const auto& [at, length] : blocks)
            colourIn(qMax(a, at), qMin(b, at + length), *it);
    };
    // parserUnitList() would first parse all the waiting text.
    const CParserUnitList& units = m_Storage->unitsParsedSoFar();
    CParserUnit spanning;
    // A unit begun in an earlier paragraph, such as a multi-line string, also covers the break
    // before this one.
    if (pos > 0 && units.unitCovering(pos - 1, &spanning))
        colour(spanning, 0);
    units.forEachIn(pos, end, colour);
}
