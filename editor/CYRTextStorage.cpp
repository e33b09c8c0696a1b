#include "editor/CYRTextStorage.h"

#include "editor/CLanguageAnalysis.h"
#include "editor/CYRSyntaxHighlighter.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <limits>

CYRTextStorage::CYRTextStorage(QObject* parent) : QObject(parent) {}

CYRTextStorage::~CYRTextStorage() = default;

void CYRTextStorage::attachDocument(QTextDocument* document)
{
    m_Document = document;
    // Parse before the highlighter hears of a change: connect first.
    connect(document, &QTextDocument::contentsChange, this, &CYRTextStorage::onContentsChange);
    m_Highlighter = new CYRSyntaxHighlighter(this, document);
    m_Text = documentText(0, document->characterCount() - 1);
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
    s.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return s;
}

void CYRTextStorage::onContentsChange(int from, int charsRemoved, int charsAdded)
{
    const int length = m_Document->characterCount() - 1;
    // The document may count its final paragraph separator in the change.
    const int added = qBound(0, charsAdded, length - from);
    const int removed = int(m_Text.size()) - (length - added);
    if (from < 0 || from > m_Text.size() || removed < 0 || from + removed > m_Text.size()) {
        m_Text = documentText(0, length);
        reInitParserUnitList();
        m_Highlighter->setRecolourUntil(length + 1);
        emit unitsChanged(0, length);
        return;
    }
    Q_UNUSED(charsRemoved);
    m_Text.replace(from, removed, documentText(from, added));
    const auto [location, count] = startParserInRange(from, removed, added);
    // The highlighter goes on from the edit to the end of the re-made range;
    // re-made paragraphs before the edit are recoloured from here.
    m_Highlighter->setRecolourUntil(location + count);
    if (location < m_Document->findBlock(from).position())
        m_Highlighter->rehighlightBlock(m_Document->findBlock(int(location)));
    emit unitsChanged(location, count);
}

std::pair<qint64, qint64> CYRTextStorage::startParserInRange(qint64 location, qint64 oldLength, qint64 newLength)
{
    const auto r = CLanguageAnalysis::parserEdit(m_ParserUnitList, m_Text, location, oldLength, newLength);
    return {r.location, r.length};
}

void CYRTextStorage::reInitParserUnitList()
{
    CLanguageAnalysis::parseWhole(m_ParserUnitList, m_Text);
}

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
    if (location == 0 && length >= m_Document->characterCount() - 1) {
        m_Highlighter->rehighlight();
        return;
    }
    const QTextBlock last = m_Document->findBlock(int(location + length));
    for (QTextBlock b = m_Document->findBlock(int(location)); b.isValid(); b = b.next()) {
        m_Highlighter->rehighlightBlock(b);
        if (b == last)
            break;
    }
}

void CYRTextStorage::ensureColoured()
{
    if (m_Highlighter && m_Document && m_Document->firstBlock().layout()->formats().isEmpty())
        m_Highlighter->rehighlight();
}

QList<CParserUnit> CYRTextStorage::getClassMethonList() const
{
    QList<CParserUnit> out;
    m_ParserUnitList.forEachIn(0, std::numeric_limits<qint64>::max(), [&](const CParserUnit& u, qint64 shift) {
        if (u.type() == 6 || u.type() == 7) {
            out.append(u);
            out.last().addRangeLocation(shift);
        }
    });
    return out;
}
