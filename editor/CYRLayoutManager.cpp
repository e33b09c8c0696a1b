/*
 * Spreads the lines of a plain text document by a set space. The base class lays a paragraph out,
 * then blockBoundingRect moves its lines apart and returns the matching height, so positions and
 * heights agree. With no space set, the base result stands.
 */
#include "editor/CYRLayoutManager.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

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

void CYRLayoutManager::spaceLines(const QTextBlock& block) const
{
    QTextLayout* tl = block.layout();
    const int space = m_NormalFontColors.lineSpace;
    qreal y = 0;
    for (int i = 0; i < tl->lineCount(); ++i) {
        QTextLine line = tl->lineAt(i);
        // Both sides get + 1 because qFuzzyCompare is unreliable near 0, where the first line
        // stands.
        if (!qFuzzyCompare(line.y() + 1, y + 1))
            line.setPosition(QPointF(line.x(), y));
        y += line.height() + space;
    }
}

QRectF CYRLayoutManager::blockBoundingRect(const QTextBlock& block) const
{
    QRectF r = QPlainTextDocumentLayout::blockBoundingRect(block);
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
    // Counts from 0; a location outside the document gives -1.
    return document()->findBlock(int(location)).blockNumber();
}
