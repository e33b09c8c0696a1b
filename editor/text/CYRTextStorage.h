#pragma once
#include "editor/text/CNormalAttributes.h"
#include "editor/engine/CParserUnitList.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTextCharFormat>
#include <QTextFormat>
#include <QTimer>

#include <atomic>
#include <memory>
#include <vector>

class QTextBlock;
class QTextCursor;
class QTextDocument;
class CYRSyntaxHighlighter;

// The text side of a code view: follows every change of its document, keeps
// a plain copy of the text and the parser units up to date (re-parsing only
// the lines an edit can affect) and has the changed paragraphs recoloured
// from the units through its highlighter.
class CYRTextStorage : public QObject {
    Q_OBJECT
public:
    explicit CYRTextStorage(QObject* parent = nullptr);
    ~CYRTextStorage() override;

    // Follows the document (which must be empty or is parsed whole).
    void attachDocument(QTextDocument* document);
    QTextDocument* document() const { return m_Document; }

    // Brings the units up to date after (location, oldLength) was replaced
    // by newLength characters of the current text; answers the re-made range.
    // removedIsPlain: the replaced text was plain (CLanguageAnalysis::isPlainInToken).
    std::pair<qint64, qint64> startParserInRange(qint64 location, qint64 oldLength, qint64 newLength,
                                                 bool removedIsPlain = false);
    void reInitParserUnitList();
    const QString& string() const { return m_Text; }

    // Replaces characters of the document (joins its undo history).
    void replaceCharactersInRange(qint64 location, qint64 length, const QString& string);
    // Puts text in at the cursor, over its selection, as a file's text: a
    // U+2028 or U+2029 stays that character (a break that stands for
    // itself, as one read from a file), never a line end.
    void insertFileText(QTextCursor& cursor, const QString& text);
    // Puts a file's text (as fileText() gives it) in place of the text as
    // one edit that undo takes back: only the part between what both begin
    // and end with is replaced, and each line end and separator of it comes
    // in as the break fileText() gives back (its kind marked where it is not
    // lineEnd()'s). Where at most kMaxLineChanges lines differ, each run of
    // changed lines is replaced on its own, so edits far apart in a long
    // text cost only their lines, and so do the undo and redo of it.
    void replaceFileText(const QString& text);
    static constexpr qsizetype kMaxLineChanges = 1000;
    // Recolours the paragraphs of the range.
    void applyStylesToRange(qint64 location, qint64 length);
    void performReplacementsForRange(qint64 location, qint64 length);
    // Colours now whatever the highlighter still has pending.
    void ensureColoured();

    // Appends text at the end of the document, parsed at once but coloured
    // only when its paragraphs are shown (colourBlock): a long output costs
    // no colouring of paragraphs nobody looks at. Its lines are joined into
    // paragraphs of up to kLinesPerOutputParagraph lines by line separators
    // (U+2028, one unit like a newline), since every paragraph of a text
    // document costs far more than its characters; a paragraph already
    // kUnitsPerOutputParagraph long takes no further line.
    //
    // A longer line is cut into paragraphs of about kUnitsPerLongLineParagraph
    // units, since laying a paragraph out costs more than its length (far
    // more for a line without spaces): each cut puts a paragraph separator
    // in the place of one character of the line, a space where there is one
    // near, which the document shows no more (the view draws it). The plain
    // copy keeps that character, so positions, the text, copies and searches
    // still see one line.
    void appendText(const QString& text);
    // Appends text as a file's content: like appendText, parsed and coloured
    // behind the display when it is long, and its lines stay paragraphs
    // unless joinLines (a long text costs far fewer paragraphs joined, as
    // appendText joins them). A line longer than kUnitsPerLongLineParagraph
    // is cut as appendText cuts it, unless a format is given (the characters
    // take it: a picture's placeholder, a note's text).
    // Without a format the text is a file's own: each line end (LF, CR LF,
    // CR) is one paragraph break that remembers its kind, and U+2028 and
    // U+2029 are breaks that stand for themselves, as cuts do, so that
    // fileText() gives the file back.
    void appendFileText(const QString& text, const QTextCharFormat* format = nullptr, bool joinLines = false);
    // Appends the next piece of a long text, text[from, ...), of at most
    // maxUnits: up to the last line end in it, or (a line longer than
    // maxUnits) never between CR and LF or the two halves of a pair, which
    // a piece of one unit takes whole; answers where the next piece starts. A long text goes in piece by piece, so no step
    // holds the main thread long.
    qsizetype appendFileTextPiece(const QString& text, qsizetype from, qsizetype maxUnits,
                                  const QTextCharFormat* format = nullptr, bool joinLines = false);
    // Appends a paragraph break as a file's text; the new paragraph takes
    // the format (and the paragraphs after it copy it).
    void appendFileBreak(const QTextBlockFormat& format);
    // Makes room for this many more units of the plain copy (a text that
    // goes in piece by piece is copied once).
    void reserveText(qsizetype units) { m_Text.reserve(m_Text.size() + units); }
    // Whether the plain copy keeps its memory when the whole text is
    // replaced (a view that fills again and again, as a console does,
    // reuses the pages it has instead of faulting in new ones each time);
    // squeezeText gives it back.
    void keepTextCapacity(bool keep) { m_KeepsCapacity = keep; }
    void squeezeText() { m_Text.squeeze(); }
    // While held, text waiting for its parse waits on: the parse goes on
    // behind once the release comes (a text going in piece by piece is shown
    // first). Edits and the units' readers still parse what they need.
    void holdParse(bool hold);
    // Parses a file's text whole on a worker while it goes in piece by
    // piece (the parse held, the view empty before): the result is taken
    // once the parse is released, if the plain copy is then that text.
    void parseFileTextOnWorker(const QString& text);
    // A text given to a view whole is coloured at once up to this length.
    static constexpr qsizetype kColourAtOnceUnits = 8 * 1024;
    // A file's text longer than this, given to a view whole, joins its lines
    // into fewer paragraphs (each paragraph costs the document far more than
    // its characters).
    static constexpr qsizetype kJoinFileLinesUnits = 256 * 1024;
    // Text at least this long waiting for its parse (a file just put in) is
    // parsed whole on a worker thread; the steps behind the display wait for
    // it, and go on as before when an edit came first.
    static constexpr qsizetype kParseOnWorkerUnits = 256 * 1024;
    static constexpr int kLinesPerOutputParagraph = 32;
    static constexpr qsizetype kUnitsPerOutputParagraph = 4096;
    static constexpr qsizetype kUnitsPerLongLineParagraph = 8192;
    // The line end a new line takes in fileText(): "\n", "\r\n" or "\r".
    void setLineEnd(const QString& lineEnd) { m_LineEnd = lineEnd; }
    const QString& lineEnd() const { return m_LineEnd; }
    // Whether the text's only line ends are "\n" (no CR, U+2028, U+2029).
    static bool hasOnlyNewlines(QStringView text);
    // The line end most lines of the text have ("\n" when it has none).
    static QString mostCommonLineEnd(QStringView text);
    // The text as its file keeps it: string() with each line end of the
    // kind it was read with (a new line takes lineEnd()).
    QString fileText() const;
    // Whether paragraphs and lines differ (appended output joins lines and
    // cuts long ones; a long file's text may join lines).
    bool joinsLines() const { return m_JoinsLines; }
    // Whether the paragraph starts inside a line cut before it.
    bool continuesLine(const QTextBlock& block) const;
    // The character of the line whose place the paragraph's end took, when
    // the paragraph ends inside a cut line; else null.
    QChar cutCharacterAfter(const QTextBlock& block) const;
    // Whether characters other than spaces were cut out of the document.
    bool drawsCutCharacters() const { return m_DrawsCutCharacters; }
    // Whether a line is cut between the positions.
    bool hasCutLineIn(qint64 from, qint64 to) const;
    // Whether the paragraph belongs to a cut line longer than kColourAtMostUnits:
    // such a line keeps the text colour (colours lay out its paragraphs again).
    bool inUncolouredLongLine(const QTextBlock& block) const;
    static constexpr qsizetype kColourAtMostUnits = 64 * 1024;
    // Counts the joined lines of each paragraph not laid out (after the
    // layout dropped them all, as a new width does).
    void recountUnlaidLines() { setUnlaidLineCounts(0); }
    // The number of lines of the text (newlines + 1).
    qint64 lineCount() const { return m_NewlineCount + 1; }
    // The number of lines before the paragraph (0 for the first).
    qint64 firstLineOfParagraph(const QTextBlock& block);
    // Replaces the text before the paragraph that starts at `end` (a
    // paragraph start) by `text`, which ends with a line end (a line telling
    // what went, in place of the oldest output). The lines before each
    // paragraph after it move by the difference as they are, instead of
    // being counted again over the whole text.
    void replaceLeadingParagraphs(qint64 end, const QString& text);
    // The range of the line holding the position, its newline included (the
    // last line found is kept, so the caret's line costs no search per key).
    std::pair<qint64, qint64> lineRangeAt(qint64 position) const;
    bool hasUncolouredBlocks() const { return m_UncolouredCount > 0; }
    // Colours the paragraph when its colours were deferred.
    void colourBlock(const QTextBlock& block);

    // Class and function names, in text order: the code outline.
    QList<CParserUnit> getClassMethonList();

    bool isUseWordColor() const { return m_IsUseWordColor; }
    void setIsUseWordColor(bool on) { m_IsUseWordColor = on; }
    const QHash<int, QTextCharFormat>& tokens() const { return m_Tokens; }
    // A text of prose with code blocks (a lesson): tokens are coloured only
    // inside the blocks, and the marks around them are not shown. Positions
    // and lengths in the text; empty lists colour the whole text again.
    using Span = std::pair<qint64, qint64>;
    void setCodeBlocks(const std::vector<Span>& blocks, const std::vector<Span>& hiddenMarks);
    const std::vector<Span>& codeBlocks() const { return m_CodeBlocks; }
    const std::vector<Span>& hiddenMarks() const { return m_HiddenMarks; }
    void setTokens(const QHash<int, QTextCharFormat>& tokens) { m_Tokens = tokens; }
    const CNormalAttributes& normalFontColors() const { return m_NormalFontColors; }
    void setNormalFontColors(const CNormalAttributes& attributes) { m_NormalFontColors = attributes; }
    // The units of the whole text (a long output still parsed behind the
    // display is parsed now).
    const CParserUnitList& parserUnitList();
    // The units as parsed so far: everything before parsedTo().
    const CParserUnitList& unitsParsedSoFar() const { return m_ParserUnitList; }
    qint64 parsedTo() const { return m_ParsedTo; }
    // Parses what is still waiting.
    void ensureParsed();

signals:
    // The units of [location, location + length) of the new text were re-made.
    void unitsChanged(qint64 location, qint64 length);
    // Output parsed behind the display: [from, to) may be coloured now.
    void parsedBehind(qint64 from, qint64 to);

public:
    // What a paragraph break stands for, when it is no line end of the
    // kind lineEnd(): a character of a line (a cut, or U+2028/U+2029 of a
    // file) or a line end of another kind. Each break carries its own mark.
    struct BreakMark {
        QChar cut;        // null for a line end
        QString lineEnd;  // empty for a cut
    };
    struct PlacedMark {
        qsizetype at = 0; // the break's position
        BreakMark mark;
    };

private:
    // Replaces document positions [from, to) by a file's text (ownKind: the
    // kind of lineEnd()), within an edit block of the cursor.
    void replaceFileRange(QTextCursor& cursor, qsizetype from, qsizetype to, QStringView middle, int ownKind);
    void onContentsChange(int from, int charsRemoved, int charsAdded);
    // One change of the document: [from, from + removed) became `added`
    // positions, `blocks` paragraphs more (fewer when negative).
    struct Change {
        int from;
        int removed;
        int added;
        int blocks;
    };
    // Follows one change of the text (positions as after the changes
    // before it); false when it read the whole text again instead.
    bool followChange(const Change& change);
    // Has the highlighter recolour the paragraphs of a change, as it does
    // when it hears of it from the document.
    void recolourChange(int from, int charsRemoved, int charsAdded);
    // The undo step of a text put back in runs: its undo and redo tell the
    // storage which changes the document's one report stands for.
    class PutBackStep;
    // fileText(), with where each line end of two units begins in it.
    QString fileText(std::vector<qsizetype>* wideEnds) const;
    QString documentText(int from, int length) const;
    void setHighlighterFollows(bool follows);
    // A cut of a long line: where its paragraph break stands in the appended
    // text and the character of the line it stands for.
    struct Cut {
        qsizetype at;
        QChar character;
    };
    void appendJoined(const QString& text, bool joinLines, bool cutLongLines, const QTextCharFormat* format,
                      std::vector<PlacedMark>&& lineEnds, bool fileText = false);
    void appendDeferred(const QString& shown, const QString* plain, const QTextCharFormat* format,
                        const QTextBlockFormat* blockFormat = nullptr, const std::vector<Cut>& cuts = {},
                        std::vector<PlacedMark>&& lineEnds = {});
    // The character a paragraph break at the position stands for when it
    // cuts a line; null for a line end.
    QChar cutCharacterAt(int position) const;
    void markUncoloured(int fromBlock, int toBlock);
    void followBlockCount(int from, int delta);
    void setUnlaidLineCounts(int fromBlock);
    void replaceText(qint64 from, qint64 removed, const QString& added);
    void followKnownLine(qint64 from, qint64 removed, const QString& added, bool removesNewline);
    void parseStep(qint64 units);
    void editBeforeWaiting(qint64 from, qint64 removed, qint64 added);
    void onParseTimer();
    void parseWaitingOnWorker();
    struct WorkerParse;
    void parseOnWorker(const QString& text, bool fileText = false);
    bool takeWorkerParse(const std::shared_ptr<WorkerParse>& parsed, bool compareText);
    void freeUnitsBehind();
    static constexpr qsizetype kFreeUnitsBehind = 16 * 1024;

    bool m_IsUseWordColor = true;
    QHash<int, QTextCharFormat> m_Tokens;
    std::vector<Span> m_CodeBlocks;
    std::vector<Span> m_HiddenMarks;
    QString m_Text;
    CNormalAttributes m_NormalFontColors;
    CParserUnitList m_ParserUnitList;
    QPointer<QTextDocument> m_Document;
    CYRSyntaxHighlighter* m_Highlighter = nullptr;
    // The highlighter hears of changes through the storage, after it.
    bool m_HighlighterFollows = true;
    // The changes the next report of the document stands for, in order,
    // when an undo or redo of a text put back makes it (the document reports
    // one change from the first run to the last); empty otherwise.
    std::vector<Change> m_ExpectedChanges;

    // Deferred colouring: the paragraphs (by number) whose colours wait.
    std::vector<bool> m_Uncoloured;
    qsizetype m_UncolouredCount = 0;
    int m_BlockCount = 1;
    bool m_Deferring = false;
    bool m_Colouring = false;
    const QString* m_AppendedText = nullptr; // the plain text of an appendText
    qint64 m_NewlineCount = 0;
    // Text from here on is appended output not parsed yet.
    qint64 m_ParsedTo = 0;
    // Where the last parse step stopped inside a line with the scan at rest
    // (the next one goes on there), else -1.
    qint64 m_ParseRestsAt = -1;
    QTimer* m_ParseTimer = nullptr;
    bool m_AppendedSinceParse = false;
    bool m_ParseHeld = false;
    // Released while output still came: the worker starts once it is quiet.
    bool m_WorkerWhenQuiet = false;
    bool m_KeepsCapacity = false;
    // A worker parses the whole text of revision m_WorkerRevision (each
    // change of the plain copy counts one).
    bool m_WorkerParsing = false;
    quint64 m_TextRevision = 0;
    quint64 m_WorkerRevision = 0;
    // The worker parses a file's text going in piece by piece; its result,
    // when it came before the last piece, waits here.
    bool m_WorkerOnFileText = false;
    std::shared_ptr<WorkerParse> m_WorkerResult;
    // Set when the text the worker parses went whole: it gives up.
    std::shared_ptr<std::atomic<bool>> m_WorkerCancel;
    bool m_JoinsLines = false;
    bool m_DrawsCutCharacters = false;
    QString m_LineEnd = QStringLiteral("\n");
    // Whether a break was ever marked.
    bool m_HasMarks = false;
    // Lines before each paragraph, valid for the first m_FirstLinesValid.
    std::vector<qint64> m_FirstLines;
    int m_FirstLinesValid = 0;
    // The last line lineRangeAt found (start, length), kept by edits; a
    // start of -1 for none.
    mutable std::pair<qint64, qint64> m_KnownLine{-1, 0};
};
