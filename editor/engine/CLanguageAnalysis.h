#pragma once
#include "editor/engine/CParserUnitList.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <atomic>
#include <vector>

// Turns Python source into parser units. The scanner returns one token per
// call with the interpreter's token numbering (0 end, 1 name, 2 number,
// 3 string, 22 "=", 53 no operator, 56 error, other operator kinds) and 60
// for a comment; the parser classifies tokens against the keyword and object
// word lists and keeps the unit list of a text up to date. No state is kept
// between calls.
class CLanguageAnalysis {
public:
    enum Kind {
        KindEnd = 0,
        KindName = 1,
        KindNumber = 2,
        KindString = 3,
        KindEqual = 22,
        KindDot = 23,
        KindOp = 53,
        KindError = 56,
        KindComment = 60,
    };

    // A word list prepared for lookups by view.
    class WordSet {
    public:
        WordSet() = default;
        explicit WordSet(const QStringList& words);
        bool contains(QStringView word) const { return m_set.contains(word); }

    private:
        std::vector<QString> m_words;
        QHash<QStringView, bool> m_set;
    };

    static int getType(int kind, QStringView str, const WordSet& keyWord, const WordSet& objLibs, bool* isclass,
                       bool* isfunc);
    static int getType(int kind, const QString& str, const QStringList& keyWord, const QStringList& objLibs,
                       bool* isclass, bool* isfunc);

    static void moveLocationValues(CParserUnitList& list, qint64 changeLeng, qint64 needchangelocation);

    // The unit at the read position (advancing it), or -1 at the length.
    static int getOneStr(const QChar* text, int strlen, int* point);
    // Pushes the last character back (unless -1) and sets the token end.
    static void setEnd(int* end, int* point, int ch);
    // Reads one token from the read position; end is exclusive and is not
    // set for kinds 0 and 56.
    static int generalStirng(const QChar* text, int* start, int* end, int* point, int allLeng);

    // Brings the list up to date for the lines R (their text `string`) after
    // an edit that changed the length by changeLeng, units at or after
    // needchangelocation moving.
    static void parser(CParserUnitList& list, qint64 rangeLocation, qint64 rangeLength, const QString& string,
                       qint64 changeLeng, qint64 needchangelocation);

    // A string or comment longer than this keeps no copy of its text in its
    // unit (its value is empty): an edit in a very long line re-makes its
    // units at every key, and nothing reads such a value.
    static constexpr qint64 kLongTokenUnits = 64 * 1024;

    // Empties the list and parses the whole text.
    static void parseWhole(CParserUnitList& list, const QString& text);
    // The same with the word sets given (copies of keyWordSet() and
    // objectWordSet() taken on the main thread): safe on a worker thread.
    static void parseWhole(CParserUnitList& list, const QString& text, const WordSet& keyWords,
                           const WordSet& objectWords);
    // The same, given up once `cancel` is set (false then, the list holding
    // only the units parsed so far).
    static bool parseWhole(CParserUnitList& list, const QString& text, const WordSet& keyWords,
                           const WordSet& objectWords, const std::atomic<bool>& cancel);

    // Brings the list of the text before an edit up to date with the text
    // after it (`text`): the range (location, oldLength) was replaced by
    // newLength units. Re-scans from the first line the edit can affect to
    // the first line start after the edit where the scan is back in step with
    // the previous parse, so the list always equals a whole parse of the text.
    // Answers the range of the new text whose units were re-made.
    struct Affected {
        qint64 location = 0;
        qint64 length = 0;
    };
    // removedIsPlain tells that the replaced text was plain (isPlainInToken):
    // an edit of plain text well inside a long string or comment then only
    // makes that unit longer or shorter, with no scan of it.
    static Affected parserEdit(CParserUnitList& list, const QString& text, qint64 location, qint64 oldLength,
                               qint64 newLength, bool removedIsPlain = false);
    // Whether the text, put in or taken out inside a string or comment, can
    // neither end it nor change what its other characters mean (no line end,
    // quote or backslash).
    static bool isPlainInToken(QStringView text);
    // parserEdit for an edit before text that waits for its parse: the list
    // holds the units of text[0, *parsedTo) (in the positions after the edit)
    // and the scan goes no further. Where the edited lines run on to
    // *parsedTo, their units go and *parsedTo moves back to where the scan
    // began: the text from there waits too.
    static Affected parserEditBefore(CParserUnitList& list, const QString& text, qint64 location, qint64 oldLength,
                                     qint64 newLength, qint64* parsedTo);
    // Units of text scanned by every parse so far (tests follow the work).
    static qint64 scannedUnits();

    // Parses text appended after text[0, parsedTo), whose units the list
    // holds, from where that parse was at rest (parsedTo itself when the
    // last call stopped there: atRest) on to the first point at or after
    // `until` where the scan is at rest, or to the end. The list then holds
    // the units a whole parse gives before the stop, so that a long line can
    // be parsed in parts. Answers the range parsed (it ends at the stop).
    static Affected parseAppended(CParserUnitList& list, const QString& text, qint64 parsedTo, bool atRest,
                                  qint64 until);

    // The word sets of the current keyword and object lists (rebuilt when
    // the lists change).
    static const WordSet& keyWordSet();
    static const WordSet& objectWordSet();

    // generalStirng that also records the line starts a line continuation
    // skips (located at base plus the position).
    static int scanToken(const QChar* text, int* start, int* end, int* point, int allLeng,
                         std::vector<qint64>* continued, qint64 base);
};
