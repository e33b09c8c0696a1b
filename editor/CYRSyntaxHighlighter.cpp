/*
 * Colours one paragraph at a time from the units its storage has parsed, so the storage must parse
 * an edit first. QSyntaxHighlighter goes on to the next paragraph when a paragraph's state
 * changes; highlightBlock flips the state between 0 and 1 just to carry recolouring up to
 * m_RecolourUntil.
 */
#include "editor/CYRSyntaxHighlighter.h"

#include "editor/CYRTextStorage.h"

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

    // Leave only after the flip above, or an empty paragraph would stop the recolouring.
    const auto& tokens = m_Storage->tokens();
    if (!m_Storage->isUseWordColor() || tokens.isEmpty() || text.isEmpty())
        return;
    auto colour = [&](const CParserUnit& u, qint64 shift) {
        const auto it = tokens.constFind(u.type());
        if (it == tokens.constEnd())
            return;
        // Clipped to the paragraph: in one from 100 to 120, a unit from 95 to 110 colours 10
        // characters at offset 0.
        const qint64 a = qMax(u.location() + shift, pos);
        const qint64 b = qMin(u.end() + shift, end);
        if (b > a)
            setFormat(int(a - pos), int(b - a), *it);
    };
    const CParserUnitList& units = m_Storage->unitsParsedSoFar();
    // A unit covering the break at pos - 1 began in an earlier paragraph.
    CParserUnit spanning;
    if (pos > 0 && units.unitCovering(pos - 1, &spanning))
        colour(spanning, 0);
    units.forEachIn(pos, end, colour);
}
