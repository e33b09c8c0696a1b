#include "editor/text/CYRTextStorage.h"

#include "editor/engine/CLanguageAnalysis.h"
#include "editor/text/CYRSyntaxHighlighter.h"
#include "platform/core/TextScan.h"
#include "platform/core/WorkQueue.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QMetaMethod>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>

namespace {

// An output piece up to this long is parsed as it comes; longer ones (and
// everything after them) are parsed behind the display, in steps of about
// kParseStepUnits, at most kParseBudgetMs per turn of the event loop, and
// every kParseDelayMs while output goes on.
constexpr qint64 kParseAtOnceUnits = 8 * 1024;
constexpr qint64 kParseStepUnits = 16 * 1024;
constexpr int kParseBudgetMs = 5;
constexpr int kParseDelayMs = 30;
// Paragraphs after an edit coloured at once; the rest of a longer re-made
// range waits until shown.
constexpr int kRecolourAtOnceBlocks = 200;

// A paragraph break that stands for a character of a line (a cut, or a
// file's own U+2028 or U+2029) or for a line end of another kind than the
// text's carries that in the object type of its own character's format. The
// cursor drops that property from every format it takes over, so a break
// typed next to a marked one is never marked, and undo brings a removed
// break back with its format.
constexpr int kBreakMarkType = QTextFormat::UserObject + 0x10000;
constexpr int kBreakMarkTypeEnd = kBreakMarkType + (0x10000 << 2);

QString lineEndOfKind(int kind)
{
    switch (kind) {
    case 1: return QStringLiteral("\n");
    case 2: return QStringLiteral("\r\n");
    case 3: return QStringLiteral("\r");
    default: return {};
    }
}

int kindOfLineEnd(const QString& lineEnd)
{
    return lineEnd == QLatin1String("\n") ? 1 : lineEnd == QLatin1String("\r\n") ? 2 : lineEnd == QLatin1String("\r") ? 3 : 0;
}

// The mark of the break before the paragraph; none (no cut, no line end)
// for an unmarked one.
CYRTextStorage::BreakMark markBefore(const QTextBlock& block)
{
    const int type = block.charFormat().objectType();
    if (type < kBreakMarkType || type >= kBreakMarkTypeEnd)
        return {};
    const int code = type - kBreakMarkType;
    return {QChar(char16_t(code >> 2)), lineEndOfKind(code & 3)};
}

qint64 countNewlines(QStringView text)
{
    return platform::TextScan::countNewlines(text);
}

// Whether the text holds the document's own frame marks (its lines are
// not joined).
bool hasFrameCharacters(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1; });
}

// The document turns these into paragraph breaks: text holding one is read
// back from the document instead of copied.
bool documentKeepsText(QStringView text)
{
    static constexpr char16_t kBreaks[] = {u'\r', 0x2028, 0x2029, 0xFDD0, 0xFDD1};
    return !platform::TextScan::containsAny(text, kBreaks, int(std::size(kBreaks)));
}

} // namespace

CYRTextStorage::CYRTextStorage(QObject* parent) : QObject(parent), m_ParseTimer(new QTimer(this))
{
    m_ParseTimer->setSingleShot(true);
    connect(m_ParseTimer, &QTimer::timeout, this, &CYRTextStorage::onParseTimer);
}

CYRTextStorage::~CYRTextStorage() = default;

void CYRTextStorage::attachDocument(QTextDocument* document)
{
    m_Document = document;
    // Parse before the highlighter hears of a change: connect first.
    connect(document, &QTextDocument::contentsChange, this, &CYRTextStorage::onContentsChange);
    m_Highlighter = new CYRSyntaxHighlighter(this, document);
    // It hears of changes from onContentsChange, which may tell it of one
    // report of the document as the several changes it stands for.
    disconnect(document, SIGNAL(contentsChange(int,int,int)), m_Highlighter, SLOT(_q_reformatBlocks(int,int,int)));
    replaceText(0, m_Text.size(), documentText(0, document->characterCount() - 1));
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
    for (qsizetype i = 0; i < s.size(); ++i) {
        QChar& ch = s[i];
        if (ch == QChar::ParagraphSeparator && m_HasMarks) {
            const QChar cut = cutCharacterAt(from + int(i));
            if (!cut.isNull()) {
                ch = cut;
                continue;
            }
        }
        if (ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator)
            ch = QLatin1Char('\n');
    }
    return s;
}

QChar CYRTextStorage::cutCharacterAt(int position) const
{
    const QTextBlock next = m_Document->findBlock(position + 1);
    if (!next.isValid() || next.position() != position + 1)
        return {};
    return markBefore(next).cut;
}

bool CYRTextStorage::hasOnlyNewlines(QStringView text)
{
    return documentKeepsText(text);
}

QString CYRTextStorage::mostCommonLineEnd(QStringView text)
{
    // Most texts hold no CR: one scan many units at a time tells.
    if (platform::TextScan::count(text, u'\r') == 0)
        return QStringLiteral("\n");
    qsizetype lf = 0;
    qsizetype crlf = 0;
    qsizetype cr = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n')) {
            ++lf;
        } else if (text[i] == QLatin1Char('\r')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
                ++crlf;
                ++i;
            } else {
                ++cr;
            }
        }
    }
    if (crlf > lf && crlf >= cr)
        return QStringLiteral("\r\n");
    if (cr > lf && cr > crlf)
        return QStringLiteral("\r");
    return QStringLiteral("\n");
}

QString CYRTextStorage::fileText() const
{
    return fileText(nullptr);
}

QString CYRTextStorage::fileText(std::vector<qsizetype>* wideEnds) const
{
    // The breaks with a line end of another kind, by position.
    std::vector<std::pair<qint64, QString>> otherEnds;
    if (m_HasMarks && m_Document) {
        for (QTextBlock b = m_Document->firstBlock().next(); b.isValid(); b = b.next()) {
            QString end = markBefore(b).lineEnd;
            if (!end.isEmpty())
                otherEnds.emplace_back(b.position() - 1, std::move(end));
        }
    }
    if (m_LineEnd == QLatin1String("\n") && otherEnds.empty())
        return m_Text;
    const bool ownIsWide = m_LineEnd.size() == 2;
    QString out;
    out.reserve(m_Text.size() + m_NewlineCount);
    auto other = otherEnds.begin();
    qsizetype done = 0;
    for (qsizetype i = m_Text.indexOf(QLatin1Char('\n')); i >= 0; i = m_Text.indexOf(QLatin1Char('\n'), i + 1)) {
        out += QStringView(m_Text).mid(done, i - done);
        while (other != otherEnds.end() && other->first < i)
            ++other;
        const bool marked = other != otherEnds.end() && other->first == i;
        if (wideEnds && (marked ? other->second.size() == 2 : ownIsWide))
            wideEnds->push_back(out.size());
        out += marked ? other->second : m_LineEnd;
        done = i + 1;
    }
    out += QStringView(m_Text).mid(done);
    return out;
}

void CYRTextStorage::replaceText(qint64 from, qint64 removed, const QString& added)
{
    const qint64 removedNewlines = countNewlines(QStringView(m_Text).mid(from, removed));
    const qint64 addedNewlines = countNewlines(added);
    followKnownLine(from, removed, added, removedNewlines > 0);
    ++m_TextRevision;
    m_NewlineCount -= removedNewlines;
    if (from == m_Text.size())
        m_Text += added;
    else if (from == 0 && removed == m_Text.size() && m_KeepsCapacity) {
        m_Text.truncate(0);
        m_Text += added;
    } else if (from == 0 && removed == m_Text.size())
        m_Text = added; // a cleared text gives its memory back
    else
        m_Text.replace(from, removed, added);
    m_NewlineCount += addedNewlines;
}

// Moves the known line with an edit of the text (before it is made); an
// edit that removes a line end forgets it.
void CYRTextStorage::followKnownLine(qint64 from, qint64 removed, const QString& added, bool removesNewline)
{
    auto& [start, length] = m_KnownLine;
    if (start < 0)
        return;
    const qint64 end = start + length; // past its newline (or the text's end + 1)
    const qint64 d = added.size() - removed;
    if (removesNewline) {
        start = -1;
    } else if (from < start) {
        start += d; // removes no newline: ends before the one before the line
    } else if (from < end) {
        const qsizetype newline = added.lastIndexOf(QLatin1Char('\n'));
        if (newline >= 0) {
            // The line was broken: the known one is its last part.
            start = from + newline + 1;
            length = end + d - start;
        } else {
            length += d;
        }
    }
}

void CYRTextStorage::onContentsChange(int from, int charsRemoved, int charsAdded)
{
    // Colours applied by colourBlock change no text.
    if (m_Colouring) {
        recolourChange(from, charsRemoved, charsAdded);
        return;
    }
    const std::vector<Change> expected = std::exchange(m_ExpectedChanges, {});
    const int length = m_Document->characterCount() - 1;
    // The document may count its final paragraph separator in the change.
    const int added = qBound(0, charsAdded, length - from);
    const int removed = int(m_Text.size()) - (length - added);
    const int blocks = m_Document->blockCount() - m_BlockCount;
    if (!expected.empty()) {
        // The undo or redo of a text put back: the document reports one
        // change from its first run to its last. Each run is followed on its
        // own, so the text between them is neither read nor parsed nor
        // coloured again.
        const Change& first = expected.front();
        const Change& last = expected.back();
        int grows = 0;
        int moreBlocks = 0;
        for (const Change& c : expected) {
            grows += c.added - c.removed;
            moreBlocks += c.blocks;
        }
        const int spanAdded = last.from + last.added - first.from;
        if (from == first.from && added == spanAdded && removed == spanAdded - grows && blocks == moreBlocks) {
            for (const Change& c : expected) {
                if (!followChange(c)) {
                    recolourChange(from, charsRemoved, charsAdded); // read whole again
                    return;
                }
                recolourChange(c.from, c.removed, c.added);
            }
            return;
        }
    }
    followChange({from, removed, added, blocks});
    recolourChange(from, charsRemoved, charsAdded);
}

void CYRTextStorage::recolourChange(int from, int charsRemoved, int charsAdded)
{
    if (!m_HighlighterFollows)
        return;
    static const QMetaMethod reformat = QSyntaxHighlighter::staticMetaObject.method(
        QSyntaxHighlighter::staticMetaObject.indexOfSlot("_q_reformatBlocks(int,int,int)"));
    reformat.invoke(m_Highlighter, Qt::DirectConnection, Q_ARG(int, from), Q_ARG(int, charsRemoved),
                    Q_ARG(int, charsAdded));
}

bool CYRTextStorage::followChange(const Change& change)
{
    const auto [from, removed, added, blocks] = change;
    followBlockCount(from, blocks);
    m_FirstLinesValid = std::min(m_FirstLinesValid, m_Document->findBlock(from).blockNumber() + 1);
    const int length = m_Document->characterCount() - 1;
    if (from < 0 || from > m_Text.size() || removed < 0 || from + removed > m_Text.size()) {
        replaceText(0, m_Text.size(), documentText(0, length));
        m_BlockCount = m_Document->blockCount();
        m_FirstLinesValid = 0;
        reInitParserUnitList();
        m_ParseTimer->stop();
        if (m_Deferring) {
            markUncoloured(0, m_Document->blockCount() - 1);
        } else {
            m_Highlighter->setRecolourUntil(length + 1);
        }
        emit unitsChanged(0, length);
        return false;
    }
    const bool append = m_Deferring && removed == 0 && from == m_Text.size();
    // An edit finds everything before it parsed, unless it removes all that
    // waits (clearing a long output parses nothing of it).
    const bool dropsWaiting = from <= m_ParsedTo && from + removed == m_Text.size();
    // An edit before text still waiting (old output making way for new)
    // leaves it waiting: only the edited lines are parsed.
    const bool beforeWaiting = !append && !dropsWaiting && from <= m_ParsedTo && m_ParsedTo < m_Text.size();
    if (!append && !dropsWaiting && !beforeWaiting)
        ensureParsed();
    const bool removedIsPlain = removed <= kParseAtOnceUnits
        && CLanguageAnalysis::isPlainInToken(QStringView(m_Text).mid(from, removed));
    if (m_AppendedText && append && added == m_AppendedText->size())
        replaceText(from, 0, *m_AppendedText);
    else
        replaceText(from, removed, documentText(from, added));
    if (beforeWaiting) {
        editBeforeWaiting(from, removed, added);
        return true;
    }
    if (append && (m_ParsedTo < from || added > kParseAtOnceUnits)) {
        // A long output: shown now, parsed and coloured behind.
        markUncoloured(m_Document->findBlock(from).blockNumber(), m_Document->blockCount() - 1);
        m_AppendedSinceParse = true;
        if (!m_ParseTimer->isActive() && !m_ParseHeld)
            m_ParseTimer->start(kParseDelayMs);
        return true;
    }
    // The whole text went (a cleared view): its units are freed on a
    // worker, and a worker that parses it gives up.
    if (from == 0 && removed > 0 && m_Text.size() == added) {
        freeUnitsBehind();
        if (m_WorkerParsing && m_WorkerCancel)
            m_WorkerCancel->store(true, std::memory_order_relaxed);
    }
    const auto [location, count] = startParserInRange(from, removed, added, removedIsPlain);
    m_ParsedTo = m_Text.size();
    m_ParseRestsAt = -1;
    if (m_Deferring) {
        // Every paragraph from the first re-made one on waits for its colours.
        markUncoloured(m_Document->findBlock(int(location)).blockNumber(), m_Document->blockCount() - 1);
    } else {
        // The highlighter goes on from the edit to the end of the re-made range;
        // re-made paragraphs before the edit are recoloured from here. A range
        // running far past the edit (a quote that opens a string to the end of
        // the file) is coloured for its first paragraphs now and for the rest
        // when they are shown.
        const QTextBlock edited = m_Document->findBlock(from);
        const qint64 end = location + count;
        if (inUncolouredLongLine(edited)) {
            // A line too long to colour: the edited paragraph keeps the text
            // colour, and the lines after it that the parse re-made get their
            // colours when shown.
            m_Highlighter->setRecolourUntil(-1);
            const qint64 newline = m_Text.indexOf(QLatin1Char('\n'), from);
            if (newline >= 0 && newline + 1 < end) {
                markUncoloured(m_Document->findBlock(int(newline + 1)).blockNumber(),
                               m_Document->findBlock(int(std::min<qint64>(end, length))).blockNumber());
            }
            emit unitsChanged(location, count);
            return true;
        }
        QTextBlock limit = edited;
        for (int i = 0; i < kRecolourAtOnceBlocks && limit.isValid() && limit.position() < end; ++i)
            limit = limit.next();
        if (limit.isValid() && limit.position() < end) {
            m_Highlighter->setRecolourUntil(limit.position());
            markUncoloured(limit.blockNumber(), m_Document->findBlock(int(std::min<qint64>(end, length))).blockNumber());
        } else {
            m_Highlighter->setRecolourUntil(end);
        }
        if (location < edited.position())
            m_Highlighter->rehighlightBlock(m_Document->findBlock(int(location)));
    }
    emit unitsChanged(location, count);
    return true;
}

// The units of [from, from + removed) of the parsed text, now `added`
// units, are brought up to date; the text after them that waited for its
// parse goes on waiting (from an earlier point when the edit reached into it).
void CYRTextStorage::editBeforeWaiting(qint64 from, qint64 removed, qint64 added)
{
    const qint64 d = added - removed;
    qint64 parsedTo = from + removed <= m_ParsedTo ? m_ParsedTo + d : from + added;
    qint64 location = from;
    qint64 count = 0;
    if (from + removed <= m_ParsedTo) {
        const auto r = CLanguageAnalysis::parserEditBefore(m_ParserUnitList, m_Text, from, removed, added, &parsedTo);
        location = r.location;
        count = r.length;
    } else {
        // The edit reached into the waiting text: the units from the resting
        // line start before it go, and the parse goes on from there.
        parsedTo = from;
        CLanguageAnalysis::parserEditBefore(m_ParserUnitList, m_Text, from, 0, 0, &parsedTo);
        location = parsedTo;
    }
    const qint64 wasParsedTo = std::min<qint64>(m_ParsedTo + d, m_Text.size());
    m_ParseRestsAt = m_ParseRestsAt == m_ParsedTo && parsedTo == m_ParsedTo + d ? parsedTo : -1;
    m_ParsedTo = parsedTo;
    // Paragraphs whose units went get their colours again once parsed.
    if (parsedTo < wasParsedTo) {
        markUncoloured(m_Document->findBlock(int(parsedTo)).blockNumber(),
                       m_Document->findBlock(int(wasParsedTo)).blockNumber());
    }
    if (count > 0) {
        if (m_Deferring) {
            markUncoloured(m_Document->findBlock(int(location)).blockNumber(),
                           m_Document->findBlock(int(location + count)).blockNumber());
        } else {
            m_Highlighter->setRecolourUntil(location + count);
            if (location < m_Document->findBlock(int(from)).position())
                m_Highlighter->rehighlightBlock(m_Document->findBlock(int(location)));
        }
        emit unitsChanged(location, count);
    }
    if (!m_ParseTimer->isActive() && !m_ParseHeld)
        m_ParseTimer->start(kParseDelayMs);
}

const CParserUnitList& CYRTextStorage::parserUnitList()
{
    ensureParsed();
    return m_ParserUnitList;
}

void CYRTextStorage::ensureParsed()
{
    if (m_ParsedTo < m_Text.size())
        parseStep(m_Text.size() - m_ParsedTo);
    m_ParseTimer->stop();
}

// Parses about the given number of units of waiting output, to a line end
// (or a rest point inside a long line), as if they had just been inserted
// after the parsed text.
void CYRTextStorage::parseStep(qint64 units)
{
    const qint64 n = m_Text.size();
    const qint64 from = m_ParsedTo;
    qint64 end = std::min(n, from + units);
    // Within a long line the steps stop where the scan is at rest, and the
    // next one goes on there.
    const bool atRest = from == m_ParseRestsAt;
    bool inLongLine = atRest;
    m_ParseRestsAt = -1;
    if (end < n) {
        const qint64 newline = m_Text.indexOf(QLatin1Char('\n'), end - 1);
        const qint64 lineEnd = newline < 0 ? n : newline + 1;
        if (lineEnd - end > units)
            inLongLine = true;
        else
            end = lineEnd;
    }
    if (inLongLine) {
        const auto [location, count] = CLanguageAnalysis::parseAppended(m_ParserUnitList, m_Text, from, atRest, end);
        const qint64 stop = location + count;
        m_ParsedTo = stop;
        if (stop < n)
            m_ParseRestsAt = stop;
        if (location < from) {
            markUncoloured(m_Document->findBlock(int(location)).blockNumber(),
                           m_Document->findBlock(int(from)).blockNumber());
        }
        emit unitsChanged(location, count);
        emit parsedBehind(location, stop);
        return;
    }
    const auto [location, count] = startParserInRange(from, 0, end - from);
    m_ParsedTo = std::max(end, location + count);
    // Paragraphs re-made before the waiting text get their colours again.
    if (location < from) {
        markUncoloured(m_Document->findBlock(int(location)).blockNumber(),
                       m_Document->findBlock(int(from)).blockNumber());
    }
    emit unitsChanged(location, count);
    emit parsedBehind(location, m_ParsedTo);
}

void CYRTextStorage::holdParse(bool hold)
{
    m_ParseHeld = hold;
    if (hold) {
        m_ParseTimer->stop();
        return;
    }
    if (m_WorkerOnFileText) {
        // The file's text is in: the worker's parse counts for it as it is now.
        m_WorkerRevision = m_TextRevision;
        if (m_WorkerParsing)
            return; // taken when it comes
        const std::shared_ptr<WorkerParse> parsed = std::move(m_WorkerResult);
        if (parsed && takeWorkerParse(parsed, true))
            return;
        m_WorkerOnFileText = false;
    }
    // Output that came since the last parse step may go on: the worker
    // takes the text once it was quiet for a parse delay (the timer).
    m_WorkerWhenQuiet = m_AppendedSinceParse;
    if (!m_WorkerWhenQuiet)
        parseWaitingOnWorker();
    if (m_ParsedTo < m_Text.size() && !m_ParseTimer->isActive() && !m_WorkerParsing)
        m_ParseTimer->start(m_WorkerWhenQuiet ? kParseDelayMs : 0);
}

void CYRTextStorage::parseWaitingOnWorker()
{
    if (m_WorkerParsing || m_ParseHeld || m_Text.size() - m_ParsedTo < kParseOnWorkerUnits)
        return;
    parseOnWorker(m_Text);
    m_WorkerRevision = m_TextRevision;
}

void CYRTextStorage::parseFileTextOnWorker(const QString& text)
{
    if (!m_ParseHeld || !m_Text.isEmpty() || text.size() < kParseOnWorkerUnits)
        return;
    m_WorkerResult.reset();
    // A parse still running is compared with the text as any other.
    if (!m_WorkerParsing)
        parseOnWorker(text, true);
    m_WorkerOnFileText = true;
    m_WorkerRevision = ~quint64(0);
}

struct CYRTextStorage::WorkerParse {
    CParserUnitList units;
    QString text;
    bool ownText = true; // false: the storage kept its own text
    bool whole = true;   // false: given up, the units are only a part
};

void CYRTextStorage::parseOnWorker(const QString& text, bool fileText)
{
    m_WorkerOnFileText = false;
    m_WorkerResult.reset();
    m_WorkerParsing = true;
    m_ParseTimer->stop();
    // The worker first makes its own copy of the text and lets go of the
    // shared one: output appended meanwhile would copy the storage's whole
    // text on the main thread while the worker holds a share of it. It
    // reads the word sets as they are now. The copy has room to grow and
    // becomes the plain copy: the first keys typed into a long text would
    // otherwise copy all of it (and fault its pages in) on the main thread,
    // the text being full. A storage that keeps its capacity keeps its own,
    // and the copy is freed on the worker. A file's text gets its plain
    // form there (each CR LF and CR a newline).
    const bool keepOwn = m_KeepsCapacity && !fileText;
    m_WorkerCancel = std::make_shared<std::atomic<bool>>(false);
    platform::WorkQueue::shared().run(
        this,
        [shared = text, fileText, keepOwn, keys = CLanguageAnalysis::keyWordSet(),
         objects = CLanguageAnalysis::objectWordSet(), cancel = m_WorkerCancel]() mutable {
            auto parsed = std::make_shared<WorkerParse>();
            parsed->text.reserve(shared.size() + (keepOwn ? 0 : std::max<qsizetype>(shared.size() / 8, 64 * 1024)));
            if (fileText) {
                const QChar* s = shared.constData();
                const qsizetype n = shared.size();
                qsizetype done = 0;
                for (qsizetype i = shared.indexOf(QLatin1Char('\r')); i >= 0 && i < n;
                     i = shared.indexOf(QLatin1Char('\r'), i + 1)) {
                    parsed->text.append(s + done, i - done);
                    parsed->text.append(QLatin1Char('\n'));
                    done = i + 1 < n && s[i + 1] == QLatin1Char('\n') ? i + 2 : i + 1;
                }
                parsed->text.append(s + done, n - done);
            } else {
                parsed->text.append(shared);
            }
            shared = QString();
            parsed->whole = CLanguageAnalysis::parseWhole(parsed->units, parsed->text, keys, objects, *cancel);
            if (keepOwn) {
                parsed->text = QString();
                parsed->ownText = false;
            }
            return parsed;
        },
        [this](const std::shared_ptr<WorkerParse>& parsed) {
            m_WorkerParsing = false;
            if (!parsed->whole) {
                // Given up: the text it had went; what is there now waits.
                m_WorkerOnFileText = false;
                m_WorkerResult.reset();
                if (m_ParsedTo < m_Text.size() && !m_ParseHeld && !m_ParseTimer->isActive())
                    m_ParseTimer->start(0);
                return;
            }
            if (m_WorkerOnFileText && m_ParseHeld) {
                m_WorkerResult = parsed; // the text is still going in
                return;
            }
            if (takeWorkerParse(parsed, m_WorkerOnFileText))
                return;
            if (m_ParsedTo < m_Text.size() && !m_ParseHeld && !m_ParseTimer->isActive())
                m_ParseTimer->start(0);
        });
}

// Takes the units of a worker's whole parse when the text is still the one
// it parsed (compareText: a file's text put in by pieces, compared whole).
bool CYRTextStorage::takeWorkerParse(const std::shared_ptr<WorkerParse>& parsed, bool compareText)
{
    m_WorkerOnFileText = false;
    if (m_WorkerRevision != m_TextRevision || (compareText && m_Text != parsed->text))
        return false;
    if (parsed->ownText)
        m_Text = std::move(parsed->text);
    if (m_ParsedTo >= m_Text.size())
        return true; // a reader parsed it all meanwhile
    // The units before the parsed point are a whole parse's too.
    const qint64 from = m_ParsedTo;
    m_ParserUnitList = std::move(parsed->units);
    m_ParsedTo = m_Text.size();
    m_ParseRestsAt = -1;
    m_ParseTimer->stop();
    emit unitsChanged(from, m_ParsedTo - from);
    emit parsedBehind(from, m_ParsedTo);
    return true;
}

// Freeing the units of a long text one by one holds the thread for a while:
// a worker frees them.
void CYRTextStorage::freeUnitsBehind()
{
    if (m_ParserUnitList.count() < kFreeUnitsBehind)
        return;
    auto units = std::make_shared<CParserUnitList>(std::move(m_ParserUnitList));
    m_ParserUnitList = CParserUnitList();
    platform::WorkQueue::shared().start([units] { units->clear(); });
}

void CYRTextStorage::onParseTimer()
{
    if (m_ParsedTo >= m_Text.size() || m_ParseHeld || m_WorkerParsing)
        return;
    const bool outputGoesOn = m_AppendedSinceParse;
    m_AppendedSinceParse = false;
    if (m_WorkerWhenQuiet && !outputGoesOn) {
        m_WorkerWhenQuiet = false;
        parseWaitingOnWorker();
        if (m_WorkerParsing)
            return;
    }
    if (outputGoesOn && m_Text.size() - m_ParsedTo >= kParseOnWorkerUnits) {
        // Output comes faster than steps take it: what they parsed now
        // would mostly make way for more output before anyone looked at
        // it. What waits goes to the worker once output is quiet.
        m_WorkerWhenQuiet = true;
        m_ParseTimer->start(kParseDelayMs);
        return;
    }
    QElapsedTimer budget;
    budget.start();
    do {
        parseStep(kParseStepUnits);
    } while (m_ParsedTo < m_Text.size() && budget.elapsed() < kParseBudgetMs);
    if (m_ParsedTo < m_Text.size())
        m_ParseTimer->start(outputGoesOn ? kParseDelayMs : 0);
}

// Keeps the deferred marks on their paragraphs when paragraphs are added or
// removed before them.
void CYRTextStorage::followBlockCount(int from, int delta)
{
    m_BlockCount += delta;
    if (delta == 0 || m_UncolouredCount == 0)
        return;
    const size_t at = size_t(m_Document->findBlock(from).blockNumber()) + 1;
    if (at >= m_Uncoloured.size())
        return;
    if (delta > 0) {
        m_Uncoloured.insert(m_Uncoloured.begin() + qptrdiff(at), size_t(delta), false);
    } else {
        const size_t end = std::min(m_Uncoloured.size(), at + size_t(-delta));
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
        if (!m_Uncoloured[i]) {
            m_Uncoloured[i] = true;
            ++m_UncolouredCount;
        }
    }
}

void CYRTextStorage::setHighlighterFollows(bool follows)
{
    // The highlighter recolours every changed paragraph at once; while an
    // append defers the colours it must not hear of the change.
    m_HighlighterFollows = follows;
}

void CYRTextStorage::appendText(const QString& text)
{
    if (!m_Document || text.isEmpty())
        return;
    appendJoined(text, true, true, nullptr, {});
}

// A file's text with each CR LF and CR as "\n", and a mark for each line
// end not of the kind lineEnd.
static QString fileLines(const QString& text, const QString& lineEnd, std::vector<CYRTextStorage::PlacedMark>& marks)
{
    const int ownKind = kindOfLineEnd(lineEnd);
    QString out;
    out.reserve(text.size());
    const QChar* s = text.constData();
    const qsizetype n = text.size();
    qsizetype done = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s[i].unicode();
        if (u != u'\r' && u != u'\n')
            continue;
        out.append(s + done, i - done);
        int kind = u == u'\n' ? 1 : 3;
        if (u == u'\r' && i + 1 < n && s[i + 1] == QLatin1Char('\n')) {
            kind = 2;
            ++i;
        }
        if (kind != ownKind)
            marks.push_back({out.size(), {QChar(), lineEndOfKind(kind)}});
        out += QLatin1Char('\n');
        done = i + 1;
    }
    out.append(s + done, n - done);
    return out;
}

void CYRTextStorage::appendJoined(const QString& text, bool joinLines, bool cutLongLines, const QTextCharFormat* format,
                                  std::vector<PlacedMark>&& lineEnds, bool fileText)
{
    const bool plain = documentKeepsText(text);
    // Lines already in the last paragraph (the plain copy has a newline for
    // each line separator of the document).
    const QTextBlock last = m_Document->lastBlock();
    qint64 joined = countNewlines(QStringView(m_Text).mid(last.position()));
    // Where the last paragraph starts, in the positions of the appended text.
    qsizetype paragraphStart = last.position() - m_Text.size();
    // The last space of the last paragraph in the appended text, if any.
    qsizetype lastSpace = -1;
    std::vector<Cut> cuts;
    // Whether the last paragraph holds the rest of a cut line: a cut line
    // shares its paragraphs with no other line (it keeps the text colour).
    bool inCutLine = continuesLine(last);
    // The text as the document shows it is made in memory kept between
    // appends: a long file's copy made afresh faults every page of it in.
    static bool roomInUse = false;
    static QString room;
    QString local;
    QString& shown = roomInUse ? local : room;
    const bool usesRoom = !roomInUse;
    roomInUse = true;
    shown.resize(0);
    shown.append(text);
    QChar* data = shown.data(); // detaches once
    // The line ends of another kind, in text order: each stays a break.
    auto nextEnd = lineEnds.cbegin();
    // Text without CR or separators: a line (or the rest of one) that no cut
    // can reach is passed over from its start to its newline, found many
    // units at a time; only newlines and lines to cut are looked at unit by
    // unit. The spaces passed over are never where a cut goes: a line that
    // another joins ends in the first half of its paragraph, and the last
    // space before a cut counts only in the second half.
    const qsizetype size = shown.size();
    qsizetype lineEnd = -1; // the newline (or the end) after lineFrom
    qsizetype lineFrom = -1;
    for (qsizetype i = 0; i < size; ++i) {
        if (plain && (i == 0 || text.at(i - 1) == QLatin1Char('\n'))) {
            if (lineFrom != i) {
                const qsizetype newline = text.indexOf(QLatin1Char('\n'), i);
                lineEnd = newline < 0 ? size : newline;
                lineFrom = i;
            }
            if (!cutLongLines || lineEnd - paragraphStart <= kUnitsPerLongLineParagraph) {
                i = lineEnd;
                if (i == size)
                    break;
            }
        }
        const QChar ch = data[i];
        if (fileText && (ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator)) {
            // A file's own separator: a break that stands for itself.
            cuts.push_back({i, ch});
            data[i] = QChar::ParagraphSeparator;
            joined = 0;
            inCutLine = true;
            paragraphStart = i + 1;
            lastSpace = -1;
            m_JoinsLines = true;
            continue;
        }
        if (ch == QLatin1Char('\r')) {
            // The document breaks the paragraph at CR and at CR LF.
            joined = 0;
            inCutLine = false;
            if (i + 1 < shown.size() && data[i + 1] == QLatin1Char('\n'))
                ++i;
            paragraphStart = i + 1;
            lastSpace = -1;
            continue;
        }
        if (ch == QLatin1Char('\n')) {
            while (nextEnd != lineEnds.end() && nextEnd->at < i)
                ++nextEnd;
            const bool marked = nextEnd != lineEnds.end() && nextEnd->at == i;
            bool join = joinLines && !inCutLine && !marked && joined < kLinesPerOutputParagraph - 1
                && i - paragraphStart < kUnitsPerOutputParagraph;
            if (join && cutLongLines) {
                const qsizetype next = text.indexOf(QLatin1Char('\n'), i + 1);
                lineFrom = i + 1;
                lineEnd = next < 0 ? size : next;
                join = lineEnd - lineFrom < kUnitsPerLongLineParagraph;
            }
            inCutLine = false;
            if (join) {
                data[i] = QChar::LineSeparator;
                ++joined;
                m_JoinsLines = true;
            } else {
                joined = 0;
                paragraphStart = i + 1;
                lastSpace = -1;
            }
            continue;
        }
        if (!cutLongLines || i - paragraphStart < kUnitsPerLongLineParagraph) {
            if (ch == QLatin1Char(' '))
                lastSpace = i;
            continue;
        }
        // A long line goes on in a new paragraph: its break stands in for
        // the last space of the paragraph's second half, else for this
        // character (never half of a pair), which the view draws itself.
        qsizetype at = i;
        // (lastSpace is -1 for none; a paragraph begun by an earlier append
        // starts before 0.)
        if (lastSpace >= 0 && lastSpace > paragraphStart + kUnitsPerLongLineParagraph / 2)
            at = lastSpace;
        else if (ch.isSurrogate())
            continue;
        cuts.push_back({at, text.at(at)});
        data[at] = QChar::ParagraphSeparator;
        if (text.at(at) != QLatin1Char(' ') && !m_DrawsCutCharacters) {
            // The lines keep room at their end for the character the view
            // draws after a paragraph.
            m_DrawsCutCharacters = true;
            QTextOption option = m_Document->defaultTextOption();
            option.setFlags(option.flags() | QTextOption::AddSpaceForLineAndParagraphSeparators);
            m_Document->setDefaultTextOption(option);
        }
        joined = 0;
        inCutLine = true;
        paragraphStart = at + 1;
        lastSpace = at < i && ch == QLatin1Char(' ') ? i : -1;
        m_JoinsLines = true;
    }
    appendDeferred(shown, plain ? &text : nullptr, format, nullptr, cuts, std::move(lineEnds));
    if (usesRoom) {
        // Up to 16 MB stay for the next text.
        if (room.capacity() > 8 * 1024 * 1024)
            room = QString();
        else
            room.resize(0);
        roomInUse = false;
    }
    setUnlaidLineCounts(last.blockNumber());
}

void CYRTextStorage::appendFileText(const QString& text, const QTextCharFormat* format, bool joinLines)
{
    if (!m_Document || text.isEmpty())
        return;
    const bool plain = documentKeepsText(text);
    if (!format) {
        std::vector<PlacedMark> lineEnds;
        const bool asIs = plain && m_LineEnd == QLatin1String("\n");
        const QString lines = asIs ? text : fileLines(text, m_LineEnd, lineEnds);
        // A long text put in whole is parsed on a worker meanwhile.
        const bool parseNow = m_Text.isEmpty() && !m_WorkerParsing && !m_ParseHeld
            && lines.size() >= kParseOnWorkerUnits;
        if (parseNow)
            parseOnWorker(lines);
        // Joined lines keep no mark: a marked line end stays a paragraph
        // break (appendJoined joins no line at it).
        appendJoined(lines, joinLines && (asIs || !hasFrameCharacters(lines)), true, nullptr, std::move(lineEnds),
                     true);
        // The worker's result is taken only for the text it parsed.
        if (parseNow)
            m_WorkerRevision = m_Text.isSharedWith(lines) || m_Text == lines ? m_TextRevision : ~quint64(0);
    } else if (plain && joinLines) {
        appendJoined(text, true, false, format, {});
    } else {
        appendDeferred(text, plain ? &text : nullptr, format);
    }
    // The start of a file is what is shown first: it gets its colours at
    // its first paint.
    if (m_ParsedTo < m_Text.size() && m_ParsedTo < kParseStepUnits)
        parseStep(kParseStepUnits);
    parseWaitingOnWorker();
}

qsizetype CYRTextStorage::appendFileTextPiece(const QString& text, qsizetype from, qsizetype maxUnits,
                                              const QTextCharFormat* format, bool joinLines)
{
    from = qBound<qsizetype>(0, from, text.size());
    qsizetype end = std::min(text.size(), from + std::max<qsizetype>(1, maxUnits));
    if (end < text.size()) {
        // A CR LF split between pieces would break the paragraph twice.
        const qsizetype newline = QStringView(text).mid(from, end - from).lastIndexOf(QLatin1Char('\n'));
        if (newline >= 0)
            end = from + newline + 1;
        else if ((text.at(end - 1) == QLatin1Char('\r') && text.at(end) == QLatin1Char('\n'))
                 || (text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate()))
            // A piece of one unit takes the pair whole instead.
            end += end - 1 > from ? -1 : 1;
    }
    appendFileText(text.mid(from, end - from), format, joinLines);
    return end;
}

void CYRTextStorage::appendFileBreak(const QTextBlockFormat& format)
{
    if (!m_Document)
        return;
    const QString newline(QLatin1Char('\n'));
    appendDeferred(newline, &newline, nullptr, &format);
}

// Inserts at the end with the highlighter deaf: the new paragraphs wait for
// their colours (colourBlock) and a long text for its parse.
void CYRTextStorage::appendDeferred(const QString& shown, const QString* plain, const QTextCharFormat* format,
                                    const QTextBlockFormat* blockFormat, const std::vector<Cut>& cuts,
                                    std::vector<PlacedMark>&& lineEnds)
{
    m_Deferring = true;
    m_AppendedText = plain;
    setHighlighterFollows(false);
    QTextCursor c(m_Document);
    // One change for the document. In it the cursor goes to the end without
    // laying out the last paragraph (a long line's take long).
    c.beginEditBlock();
    c.movePosition(QTextCursor::End);
    auto insert = [&](const QString& piece) {
        if (format)
            c.insertText(piece, *format);
        else
            c.insertText(piece);
    };
    if (blockFormat) {
        c.insertBlock(*blockFormat, format ? *format : QTextCharFormat());
    } else if (cuts.empty() && lineEnds.empty()) {
        insert(shown);
    } else {
        // The marked breaks are made as they come, each with its mark.
        std::vector<PlacedMark> marks = std::move(lineEnds);
        for (const Cut& cut : cuts)
            marks.push_back({cut.at, {cut.character, {}}});
        std::sort(marks.begin(), marks.end(), [](const PlacedMark& a, const PlacedMark& b) { return a.at < b.at; });
        m_HasMarks = true;
        qsizetype from = 0;
        for (const PlacedMark& m : marks) {
            if (m.at > from)
                insert(shown.mid(from, m.at - from));
            QTextCharFormat marked = format ? *format : QTextCharFormat();
            marked.setObjectType(kBreakMarkType + (int(m.mark.cut.unicode()) << 2) + kindOfLineEnd(m.mark.lineEnd));
            c.insertBlock(c.blockFormat(), marked);
            from = m.at + 1;
        }
        if (from < shown.size())
            insert(shown.mid(from));
    }
    c.endEditBlock();
    setHighlighterFollows(true);
    m_AppendedText = nullptr;
    m_Deferring = false;
}

// A paragraph not laid out yet counts as one line; one of joined lines
// counts as its lines, so scrolling and the scroll bar see them all before
// they are shown.
void CYRTextStorage::setUnlaidLineCounts(int fromBlock)
{
    if (!m_JoinsLines)
        return;
    bool changed = false;
    for (QTextBlock b = m_Document->findBlockByNumber(fromBlock); b.isValid(); b = b.next()) {
        if (b.layout()->lineCount() > 0 || !b.isVisible())
            continue;
        const int lines = int(countNewlines(QStringView(m_Text).mid(b.position(), b.length() - 1))) + 1;
        if (b.lineCount() != lines) {
            b.setLineCount(lines);
            changed = true;
        }
    }
    if (changed) {
        QAbstractTextDocumentLayout* layout = m_Document->documentLayout();
        emit layout->documentSizeChanged(layout->documentSize());
    }
}

qint64 CYRTextStorage::firstLineOfParagraph(const QTextBlock& block)
{
    if (!block.isValid())
        return 0;
    const int n = block.blockNumber();
    if (!m_JoinsLines)
        return n;
    if (m_FirstLines.size() < size_t(n) + 1)
        m_FirstLines.resize(size_t(n) + 1);
    if (m_FirstLinesValid == 0) {
        m_FirstLines[0] = 0;
        m_FirstLinesValid = 1;
    }
    if (n >= m_FirstLinesValid) {
        QTextBlock b = m_Document->findBlockByNumber(m_FirstLinesValid - 1);
        for (int i = m_FirstLinesValid; i <= n; ++i) {
            m_FirstLines[size_t(i)] = m_FirstLines[size_t(i) - 1]
                + countNewlines(QStringView(m_Text).mid(b.position(), b.length()));
            b = b.next();
        }
        m_FirstLinesValid = n + 1;
    }
    return m_FirstLines[size_t(n)];
}

void CYRTextStorage::replaceLeadingParagraphs(qint64 end, const QString& text)
{
    if (!m_Document)
        return;
    const QTextBlock kept = m_Document->findBlock(int(end));
    const bool atParagraph = kept.isValid() && kept.position() == end && text.endsWith(QLatin1Char('\n'));
    // The counts known for the paragraphs from the first one kept on.
    std::vector<qint64> after;
    qint64 linesGone = 0;
    if (atParagraph && m_JoinsLines && kept.blockNumber() < m_FirstLinesValid) {
        linesGone = m_FirstLines[size_t(kept.blockNumber())];
        after.assign(m_FirstLines.begin() + kept.blockNumber(), m_FirstLines.begin() + m_FirstLinesValid);
    }
    QTextCursor c(m_Document);
    c.setPosition(int(end), QTextCursor::KeepAnchor);
    c.insertText(text);
    if (after.empty())
        return;
    // The text's own paragraphs are counted; the ones after it move.
    const QTextBlock first = m_Document->findBlock(int(text.size()));
    if (!first.isValid() || first.position() != text.size())
        return;
    (void)firstLineOfParagraph(first);
    const qint64 shift = m_FirstLines[size_t(first.blockNumber())] - linesGone;
    const size_t from = size_t(first.blockNumber());
    if (m_FirstLines.size() < from + after.size())
        m_FirstLines.resize(from + after.size());
    for (size_t i = 0; i < after.size(); ++i)
        m_FirstLines[from + i] = after[i] + shift;
    m_FirstLinesValid = int(from + after.size());
}

std::pair<qint64, qint64> CYRTextStorage::lineRangeAt(qint64 position) const
{
    position = qBound<qint64>(0, position, m_Text.size());
    if (m_KnownLine.first >= 0 && m_KnownLine.first <= position && position < m_KnownLine.first + m_KnownLine.second)
        return m_KnownLine;
    const qint64 start = position == 0 ? 0 : m_Text.lastIndexOf(QLatin1Char('\n'), position - 1) + 1;
    const qint64 newline = m_Text.indexOf(QLatin1Char('\n'), position);
    const qint64 end = newline < 0 ? m_Text.size() + 1 : newline + 1;
    m_KnownLine = {start, end - start};
    return m_KnownLine;
}

bool CYRTextStorage::continuesLine(const QTextBlock& block) const
{
    const qint64 at = block.position() - 1;
    return block.isValid() && at >= 0 && at < m_Text.size() && m_Text.at(at) != QLatin1Char('\n');
}

QChar CYRTextStorage::cutCharacterAfter(const QTextBlock& block) const
{
    if (!block.isValid() || !block.next().isValid())
        return {};
    const qint64 at = block.position() + block.length() - 1;
    if (at >= m_Text.size() || m_Text.at(at) == QLatin1Char('\n'))
        return {};
    return m_Text.at(at);
}

bool CYRTextStorage::inUncolouredLongLine(const QTextBlock& block) const
{
    if (!block.isValid())
        return false;
    if (block.length() > kColourAtMostUnits)
        return true;
    if (!m_JoinsLines || (!continuesLine(block) && cutCharacterAfter(block).isNull()))
        return false;
    // The line's length up to the bound, from the paragraph both ways.
    const qint64 n = m_Text.size();
    const qint64 begin = block.position();
    const qint64 end = std::min<qint64>(n, begin + block.length() - 1);
    qint64 length = end - begin;
    for (qint64 i = begin - 1; i >= 0 && length <= kColourAtMostUnits && m_Text.at(i) != QLatin1Char('\n'); --i)
        ++length;
    for (qint64 i = end; i < n && length <= kColourAtMostUnits && m_Text.at(i) != QLatin1Char('\n'); ++i)
        ++length;
    return length > kColourAtMostUnits;
}

bool CYRTextStorage::hasCutLineIn(qint64 from, qint64 to) const
{
    if (!m_JoinsLines || !m_Document)
        return false;
    for (QTextBlock b = m_Document->findBlock(int(from)); b.isValid() && b.position() + b.length() - 1 < to; b = b.next()) {
        if (!cutCharacterAfter(b).isNull())
            return true;
    }
    return false;
}

void CYRTextStorage::colourBlock(const QTextBlock& block)
{
    const size_t n = size_t(block.blockNumber());
    if (!block.isValid() || n >= m_Uncoloured.size() || !m_Uncoloured[n])
        return;
    // Output still parsed behind is coloured when its units are made.
    if (block.position() + block.length() - 1 > m_ParsedTo)
        return;
    m_Uncoloured[n] = false;
    if (--m_UncolouredCount == 0)
        m_Uncoloured.clear();
    // Colours lay the paragraph out again: a very long output line stays in
    // the text colour, also where it is cut into several paragraphs.
    if (inUncolouredLongLine(block))
        return;
    m_Colouring = true;
    m_Highlighter->setRecolourUntil(-1); // this paragraph only
    m_Highlighter->rehighlightBlock(block);
    m_Colouring = false;
}

std::pair<qint64, qint64> CYRTextStorage::startParserInRange(qint64 location, qint64 oldLength, qint64 newLength,
                                                             bool removedIsPlain)
{
    const auto r = CLanguageAnalysis::parserEdit(m_ParserUnitList, m_Text, location, oldLength, newLength,
                                                 removedIsPlain);
    return {r.location, r.length};
}

void CYRTextStorage::reInitParserUnitList()
{
    CLanguageAnalysis::parseWhole(m_ParserUnitList, m_Text);
    m_ParsedTo = m_Text.size();
    m_ParseRestsAt = -1;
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

void CYRTextStorage::insertFileText(QTextCursor& cursor, const QString& text)
{
    qsizetype next = 0;
    while (next < text.size() && text.at(next) != QChar::LineSeparator && text.at(next) != QChar::ParagraphSeparator)
        ++next;
    if (next == text.size()) {
        cursor.insertText(text);
        return;
    }
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    qsizetype from = 0;
    for (qsizetype i = next; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch != QChar::LineSeparator && ch != QChar::ParagraphSeparator)
            continue;
        if (i > from)
            cursor.insertText(text.mid(from, i - from));
        QTextCharFormat marked;
        marked.setObjectType(kBreakMarkType + (int(ch.unicode()) << 2));
        m_HasMarks = true;
        m_JoinsLines = true;
        cursor.insertBlock(cursor.blockFormat(), marked);
        from = i + 1;
    }
    if (from < text.size())
        cursor.insertText(text.mid(from));
    cursor.endEditBlock();
}

namespace {
// Whether a cut at `at` falls between CR and LF or the halves of a pair.
// The length of the text `a` and `b` begin with (or, with `fromEnd`, end
// with): block by block first, a long text being mostly the same.
qsizetype sameRun(const QString& a, const QString& b, bool fromEnd)
{
    constexpr qsizetype kBlock = 2048;
    const qsizetype shorter = std::min(a.size(), b.size());
    const QChar* pa = a.constData();
    const QChar* pb = b.constData();
    qsizetype n = 0;
    auto at = [&](const QChar* p, qsizetype size, qsizetype i) { return fromEnd ? p + size - i - 1 : p + i; };
    while (shorter - n >= kBlock) {
        const QChar* x = fromEnd ? at(pa, a.size(), n + kBlock - 1) : at(pa, a.size(), n);
        const QChar* y = fromEnd ? at(pb, b.size(), n + kBlock - 1) : at(pb, b.size(), n);
        if (std::memcmp(x, y, size_t(kBlock) * sizeof(QChar)) != 0)
            break;
        n += kBlock;
    }
    while (n < shorter && *at(pa, a.size(), n) == *at(pb, b.size(), n))
        ++n;
    return n;
}

bool splitsUnit(const QString& s, qsizetype at)
{
    if (at <= 0 || at >= s.size())
        return false;
    return (s.at(at - 1) == QLatin1Char('\r') && s.at(at) == QLatin1Char('\n'))
        || (s.at(at - 1).isHighSurrogate() && s.at(at).isLowSurrogate());
}

// The document's position of a place in the file's text: a line end of two
// units (at wideEnds, in order) is one paragraph break there, every other
// unit one position.
qsizetype documentPosition(const std::vector<qsizetype>& wideEnds, qsizetype at)
{
    return at - (std::lower_bound(wideEnds.begin(), wideEnds.end(), at) - wideEnds.begin());
}
// The lines of text[from, to): each ends after its line end (CR LF is one)
// or separator, the last wherever the range ends.
struct LineSpan {
    qsizetype start;
    qsizetype length;
    size_t hash;
};

std::vector<LineSpan> linesOf(const QString& text, qsizetype from, qsizetype to)
{
    std::vector<LineSpan> lines;
    qsizetype start = from;
    auto close = [&](qsizetype end) {
        const QStringView line = QStringView(text).mid(start, end - start);
        lines.push_back({start, end - start, qHash(line)});
        start = end;
    };
    for (qsizetype i = from; i < to; ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('\r') && i + 1 < to && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        else if (ch != QLatin1Char('\n') && ch != QLatin1Char('\r') && ch != QChar::LineSeparator
                 && ch != QChar::ParagraphSeparator)
            continue;
        close(i + 1);
    }
    if (start < to)
        close(to);
    return lines;
}

// A run of lines that differ: old lines [oldFrom, oldTo) become new lines
// [newFrom, newTo).
struct LineHunk {
    qsizetype oldFrom, oldTo, newFrom, newTo;
};

// The shortest set of line changes that makes a into b (Myers' O(ND) walk),
// or nothing when it takes more than maxChanges inserted and removed lines
// or more than maxSteps line comparisons.
std::optional<std::vector<LineHunk>> lineHunks(const QString& aText, const std::vector<LineSpan>& a,
                                               const QString& bText, const std::vector<LineSpan>& b,
                                               qsizetype maxChanges, qsizetype maxSteps)
{
    const qsizetype n = qsizetype(a.size());
    const qsizetype m = qsizetype(b.size());
    auto same = [&](qsizetype x, qsizetype y) {
        const LineSpan& l = a[size_t(x)];
        const LineSpan& r = b[size_t(y)];
        return l.hash == r.hash && l.length == r.length
            && QStringView(aText).mid(l.start, l.length) == QStringView(bText).mid(r.start, r.length);
    };
    const qsizetype bound = std::min(maxChanges, n + m);
    // furthest[k + offset]: the furthest x reached on diagonal k = x - y.
    const qsizetype offset = bound + 1;
    std::vector<qsizetype> furthest(size_t(2 * bound + 3), 0);
    // Before each round d, furthest on diagonals [-d - 1, d + 1].
    std::vector<std::vector<qsizetype>> rounds;
    qsizetype steps = 0;
    auto takesFromAbove = [](const std::vector<qsizetype>& v, qsizetype k, qsizetype d, qsizetype o) {
        return k == -d || (k != d && v[size_t(k - 1 + o)] < v[size_t(k + 1 + o)]);
    };
    for (qsizetype d = 0; d <= bound; ++d) {
        rounds.emplace_back(furthest.begin() + (offset - d - 1), furthest.begin() + (offset + d + 2));
        for (qsizetype k = -d; k <= d; k += 2) {
            qsizetype x = takesFromAbove(furthest, k, d, offset) ? furthest[size_t(k + 1 + offset)]
                                                                  : furthest[size_t(k - 1 + offset)] + 1;
            qsizetype y = x - k;
            for (++steps; x < n && y < m && same(x, y); ++steps) {
                ++x;
                ++y;
            }
            furthest[size_t(k + offset)] = x;
            if (x < n || y < m)
                continue;
            // Walk back, collecting the runs between the common ones.
            std::vector<LineHunk> hunks;
            for (qsizetype e = d; e > 0; --e) {
                const std::vector<qsizetype>& v = rounds[size_t(e)]; // diagonals from -e - 1
                const qsizetype o = e + 1;
                const qsizetype kk = x - y;
                const qsizetype prevK = takesFromAbove(v, kk, e, o) ? kk + 1 : kk - 1;
                const qsizetype prevX = v[size_t(prevK + o)];
                const qsizetype prevY = prevX - prevK;
                while (x > prevX && y > prevY) {
                    --x;
                    --y;
                }
                // One line in or out, joined to the run after it when they touch.
                if (!hunks.empty() && hunks.back().oldFrom == x && hunks.back().newFrom == y) {
                    hunks.back().oldFrom = prevX;
                    hunks.back().newFrom = prevY;
                } else {
                    hunks.push_back({prevX, x, prevY, y});
                }
                x = prevX;
                y = prevY;
            }
            std::reverse(hunks.begin(), hunks.end());
            return hunks;
        }
        if (steps > maxSteps)
            return std::nullopt;
    }
    return std::nullopt;
}
} // namespace


class CYRTextStorage::PutBackStep : public QAbstractUndoItem {
public:
    // made: the runs' changes as the text was put back, each in the places
    // of the old text, in text order (filled once all are made).
    PutBackStep(CYRTextStorage* storage, std::shared_ptr<const std::vector<Change>> made)
        : m_Storage(storage), m_Made(std::move(made))
    {
    }
    // Undone: each run, first to last, goes back to its old text.
    void undo() override
    {
        std::vector<Change> changes;
        for (const Change& c : *m_Made)
            changes.push_back({c.from, c.added, c.removed, -c.blocks});
        expect(std::move(changes));
    }
    // Redone: each run, first to last, takes the new text again, the runs
    // before it already in.
    void redo() override
    {
        std::vector<Change> changes;
        int grown = 0;
        for (const Change& c : *m_Made) {
            changes.push_back({c.from + grown, c.removed, c.added, c.blocks});
            grown += c.added - c.removed;
        }
        expect(std::move(changes));
    }

private:
    void expect(std::vector<Change>&& changes)
    {
        if (m_Storage)
            m_Storage->m_ExpectedChanges = std::move(changes);
    }

    QPointer<CYRTextStorage> m_Storage;
    std::shared_ptr<const std::vector<Change>> m_Made;
};

void CYRTextStorage::replaceFileText(const QString& text)
{
    if (!m_Document)
        return;
    std::vector<qsizetype> wideEnds;
    // Often the storage's own text: let go of before the document changes,
    // or the change would copy the whole text.
    QString old = fileText(&wideEnds);
    if (old == text)
        return;
    const qsizetype shorter = std::min(old.size(), text.size());
    qsizetype head = sameRun(old, text, false);
    while (head > 0 && (splitsUnit(old, head) || splitsUnit(text, head)))
        --head;
    qsizetype tail = std::min(sameRun(old, text, true), shorter - head);
    while (tail > 0 && (splitsUnit(old, old.size() - tail) || splitsUnit(text, text.size() - tail)))
        --tail;
    // The part between is replaced line run by line run where few lines
    // differ (edits far apart in a long text), else whole.
    struct Piece {
        qsizetype oldFrom, oldTo, newFrom, newTo;
    };
    std::vector<Piece> pieces;
    const std::vector<LineSpan> oldLines = linesOf(old, head, old.size() - tail);
    const std::vector<LineSpan> newLines = linesOf(text, head, text.size() - tail);
    if (oldLines.size() > 1 || newLines.size() > 1) {
        const qsizetype lines = qsizetype(oldLines.size() + newLines.size());
        if (const auto hunks = lineHunks(old, oldLines, text, newLines, kMaxLineChanges, 32 * lines + 65536)) {
            auto oldAt = [&](qsizetype line) {
                return line < qsizetype(oldLines.size()) ? oldLines[size_t(line)].start : old.size() - tail;
            };
            auto newAt = [&](qsizetype line) {
                return line < qsizetype(newLines.size()) ? newLines[size_t(line)].start : text.size() - tail;
            };
            for (const LineHunk& h : *hunks)
                pieces.push_back({oldAt(h.oldFrom), oldAt(h.oldTo), newAt(h.newFrom), newAt(h.newTo)});
        }
    }
    if (pieces.empty())
        pieces.push_back({head, old.size() - tail, head, text.size() - tail});
    old = QString();
    const int ownKind = kindOfLineEnd(m_LineEnd);
    // Each piece is its own change of the document (the text follows only
    // what changed), all of them one step for undo. From the last one back,
    // so that the old text's places stay where they were.
    auto made = std::make_shared<std::vector<Change>>(pieces.size()); // in the old text's places, in text order
    QTextCursor cursor(m_Document);
    cursor.beginEditBlock();
    for (size_t i = pieces.size(); i-- > 0;) {
        const Piece& p = pieces[i];
        if (i + 1 < pieces.size()) {
            cursor.endEditBlock();
            cursor.joinPreviousEditBlock();
        }
        // Between two runs' edits: the step's undo and redo run before the
        // document reports its change (and neither is the last edit, which
        // places the caret).
        if (i + 2 == pieces.size())
            m_Document->appendUndoItem(new PutBackStep(this, made));
        const int from = int(documentPosition(wideEnds, p.oldFrom));
        const int to = int(std::min<qsizetype>(documentPosition(wideEnds, p.oldTo), m_Document->characterCount() - 1));
        const int blocks = m_Document->blockCount();
        replaceFileRange(cursor, from, to, QStringView(text).mid(p.newFrom, p.newTo - p.newFrom), ownKind);
        (*made)[i] = Change{from, to - from, cursor.position() - from, m_Document->blockCount() - blocks};
    }
    cursor.endEditBlock();
}

void CYRTextStorage::replaceFileRange(QTextCursor& cursor, qsizetype from, qsizetype to, QStringView middle,
                                      int ownKind)
{
    // Breaks read back from the document need their marks looked at.
    if (std::any_of(middle.begin(), middle.end(), [](QChar c) {
            return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar::LineSeparator
                || c == QChar::ParagraphSeparator;
        }))
        m_HasMarks = true;
    cursor.setPosition(int(from));
    cursor.setPosition(int(std::min<qsizetype>(to, m_Document->characterCount() - 1)), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // Runs whose line ends are all of lineEnd()'s kind go in whole (the
    // cursor breaks the paragraph at each); a break with a mark of its own
    // goes in on its own.
    qsizetype done = 0;
    for (qsizetype i = 0; i < middle.size(); ++i) {
        const QChar ch = middle.at(i);
        qsizetype units = 1; // of the break in the file's text
        int code = 0;
        if (ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator) {
            // A break that stands for itself.
            code = int(ch.unicode()) << 2;
            m_JoinsLines = true;
        } else if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
            int kind = ch == QLatin1Char('\n') ? 1 : 3;
            if (kind == 3 && i + 1 < middle.size() && middle.at(i + 1) == QLatin1Char('\n')) {
                kind = 2;
                units = 2;
            }
            code = kind == ownKind ? 0 : kind;
        }
        if (!code) {
            i += units - 1;
            continue;
        }
        if (i > done)
            cursor.insertText(middle.mid(done, i - done).toString());
        QTextCharFormat format;
        format.setObjectType(kBreakMarkType + code);
        cursor.insertBlock(cursor.blockFormat(), format);
        i += units - 1;
        done = i + 1;
    }
    if (done < middle.size())
        cursor.insertText(middle.mid(done).toString());
}

void CYRTextStorage::setCodeBlocks(const std::vector<Span>& blocks, const std::vector<Span>& hiddenMarks)
{
    if (blocks == m_CodeBlocks && hiddenMarks == m_HiddenMarks)
        return;
    m_CodeBlocks = blocks;
    m_HiddenMarks = hiddenMarks;
    if (m_Document)
        performReplacementsForRange(0, m_Document->characterCount());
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
        m_Uncoloured.clear();
        m_UncolouredCount = 0;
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
    if (!m_Highlighter || !m_Document)
        return;
    ensureParsed();
    if (m_Document->firstBlock().layout()->formats().isEmpty()) {
        performReplacementsForRange(0, m_Document->characterCount() - 1);
        return;
    }
    for (QTextBlock b = m_Document->firstBlock(); b.isValid() && hasUncolouredBlocks(); b = b.next())
        colourBlock(b);
}

QList<CParserUnit> CYRTextStorage::getClassMethonList()
{
    ensureParsed();
    QList<CParserUnit> out;
    m_ParserUnitList.forEachIn(0, std::numeric_limits<qint64>::max(), [&](const CParserUnit& u, qint64 shift) {
        if (u.type() == 6 || u.type() == 7) {
            out.append(u);
            out.last().addRangeLocation(shift);
        }
    });
    return out;
}
