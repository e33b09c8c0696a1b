#include "editor/engine/CLanguageAnalysis.h"

#include "editor/engine/CKeyWorkManager.h"

#include <atomic>
#include <limits>

namespace {

inline bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isDigit(int c) { return c >= '0' && c <= '9'; }
inline bool isIdent(int c) { return isLetter(c) || isDigit(c) || c == '_'; }
inline bool isHex(int c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The interpreter's operator tables (token numbers of CPython 3.5).
int oneChar(int c)
{
    switch (c) {
    case '%': return 24;
    case '&': return 19;
    case '(': return 7;
    case ')': return 8;
    case '*': return 16;
    case '+': return 14;
    case ',': return 12;
    case '-': return 15;
    case '.': return 23;
    case '/': return 17;
    case ':': return 11;
    case ';': return 13;
    case '<': return 20;
    case '=': return 22;
    case '>': return 21;
    case '@': return 49;
    case '[': return 9;
    case ']': return 10;
    case '^': return 32;
    case '{': return 25;
    case '|': return 18;
    case '}': return 26;
    case '~': return 31;
    }
    return CLanguageAnalysis::KindOp;
}

int twoChars(int c1, int c2)
{
    switch (c1) {
    case '=': if (c2 == '=') return 27; break;
    case '!': if (c2 == '=') return 28; break;
    case '<':
        if (c2 == '>') return 28;
        if (c2 == '=') return 29;
        if (c2 == '<') return 33;
        break;
    case '>':
        if (c2 == '=') return 30;
        if (c2 == '>') return 34;
        break;
    case '+': if (c2 == '=') return 36; break;
    case '-':
        if (c2 == '=') return 37;
        if (c2 == '>') return 51;
        break;
    case '*':
        if (c2 == '*') return 35;
        if (c2 == '=') return 38;
        break;
    case '/':
        if (c2 == '/') return 47;
        if (c2 == '=') return 39;
        break;
    case '|': if (c2 == '=') return 42; break;
    case '%': if (c2 == '=') return 40; break;
    case '&': if (c2 == '=') return 41; break;
    case '^': if (c2 == '=') return 43; break;
    case '@': if (c2 == '=') return 50; break;
    }
    return CLanguageAnalysis::KindOp;
}

int threeChars(int c1, int c2, int c3)
{
    if (c3 == '=') {
        if (c1 == '<' && c2 == '<') return 44;
        if (c1 == '>' && c2 == '>') return 45;
        if (c1 == '*' && c2 == '*') return 46;
        if (c1 == '/' && c2 == '/') return 48;
    }
    if (c1 == '.' && c2 == '.' && c3 == '.')
        return 52;
    return CLanguageAnalysis::KindOp;
}

// Scan state carried between tokens by the parser.
struct ParseState {
    bool isClass = false;
    bool isFunc = false;
    int carried = 0;
    bool pending = false;
    CParserUnit pendingUnit;
};

int indentationBefore(const QChar* s, int sBegin, int tokenStart)
{
    int spaces = 0;
    int tabs = 0;
    for (int i = tokenStart - 1; i >= sBegin; --i) {
        const char16_t c = s[i].unicode();
        if (c == ' ')
            ++spaces;
        else if (c == '\t')
            ++tabs;
        else
            break;
    }
    return spaces + 4 * tabs;
}

} // namespace

CLanguageAnalysis::WordSet::WordSet(const QStringList& words) : m_words(words.begin(), words.end())
{
    m_set.reserve(qsizetype(m_words.size()));
    for (const QString& w : m_words)
        m_set.insert(QStringView(w), true);
}

int CLanguageAnalysis::getType(int kind, QStringView str, const WordSet& keyWord, const WordSet& objLibs,
                               bool* isclass, bool* isfunc)
{
    switch (kind) {
    case KindName:
        if (*isclass) {
            *isclass = false;
            return 6;
        }
        if (*isfunc) {
            *isfunc = false;
            return 7;
        }
        if (str == u"class") {
            *isclass = true;
            return 4;
        }
        if (str == u"def") {
            *isfunc = true;
            return 4;
        }
        if (keyWord.contains(str))
            return 4;
        if (objLibs.contains(str))
            return 5;
        return 8;
    case KindNumber: return 2;
    case KindString: return 3;
    case KindComment: return 1;
    }
    return 0;
}

int CLanguageAnalysis::getType(int kind, const QString& str, const QStringList& keyWord, const QStringList& objLibs,
                               bool* isclass, bool* isfunc)
{
    return getType(kind, QStringView(str), WordSet(keyWord), WordSet(objLibs), isclass, isfunc);
}

namespace {

// Room for the units a parse makes, kept between parses of the thread: a
// large file's units take megabytes, and fresh blocks that large cost a
// page fault per page each time they grow.
struct ParseRoom {
    std::vector<CParserUnit>& units;
    std::vector<qint64>& continued;
    std::vector<qint64>& rests;
    ParseRoom() : units(kept().units), continued(kept().continued), rests(kept().rests) {}
    ~ParseRoom()
    {
        units.clear();
        continued.clear();
        rests.clear();
    }
    ParseRoom(const ParseRoom&) = delete;
    ParseRoom& operator=(const ParseRoom&) = delete;

private:
    struct Kept {
        std::vector<CParserUnit> units;
        std::vector<qint64> continued;
        std::vector<qint64> rests;
    };
    static Kept& kept()
    {
        thread_local Kept k;
        return k;
    }
};

} // namespace

void CLanguageAnalysis::moveLocationValues(CParserUnitList& list, qint64 changeLeng, qint64 needchangelocation)
{
    list.moveLocations(changeLeng, needchangelocation);
}

int CLanguageAnalysis::getOneStr(const QChar* text, int strlen, int* point)
{
    if (*point >= strlen)
        return -1;
    return text[(*point)++].unicode();
}

void CLanguageAnalysis::setEnd(int* end, int* point, int ch)
{
    if (ch != -1)
        --*point;
    *end = *point;
}

int CLanguageAnalysis::generalStirng(const QChar* text, int* start, int* end, int* point, int allLeng)
{
    return scanToken(text, start, end, point, allLeng, nullptr, 0);
}

int CLanguageAnalysis::scanToken(const QChar* text, int* start, int* end, int* point, int allLeng,
                                 std::vector<qint64>* continued, qint64 base)
{
    auto next = [&]() { return getOneStr(text, allLeng, point); };
    // Reads on over identifier characters and consumes the first other one.
    auto numberError = [&](int c) {
        if (c == -1)
            return int(KindError);
        while (isIdent(c))
            c = next();
        return int(KindError);
    };
    *start = 0;
    *end = 0;
    int c;
again:
    do {
        c = next();
    } while (c == ' ' || c == '\t' || c == '\f');
    *start = *point - 1;
    if (c == -1) {
        *start = *point;
        return KindEnd;
    }

    if (c == '#') {
        while (c != '\n' && c != -1)
            c = next();
        setEnd(end, point, c);
        return KindComment;
    }

    if (isLetter(c) || c == '_') {
        if (c == 'b' || c == 'B' || c == 'u' || c == 'U') {
            c = next();
            if (c == 'r' || c == 'R')
                c = next();
        } else if (c == 'r' || c == 'R') {
            c = next();
        }
        if (c == '"' || c == '\'')
            goto string;
        while (isIdent(c))
            c = next();
        setEnd(end, point, c);
        return KindName;
    }

    if (c == '.') {
        c = next();
        if (isDigit(c))
            goto fraction;
        setEnd(end, point, c);
        return KindDot;
    }

    if (isDigit(c)) {
        if (c == '0') {
            c = next();
            if (c == '.')
                goto fraction;
            if (c == 'j' || c == 'J')
                goto imaginary;
            if (c == 'x' || c == 'X') {
                c = next();
                if (!isHex(c))
                    return numberError(c);
                do
                    c = next();
                while (isHex(c));
            } else if (c == 'o' || c == 'O') {
                c = next();
                if (c < '0' || c > '7')
                    return numberError(c);
                do
                    c = next();
                while (c >= '0' && c <= '7');
            } else if (c == 'b' || c == 'B') {
                c = next();
                if (c != '0' && c != '1')
                    return numberError(c);
                do
                    c = next();
                while (c == '0' || c == '1');
            } else {
                bool foundDecimal = false;
                while (c >= '0' && c <= '7')
                    c = next();
                if (isDigit(c)) {
                    foundDecimal = true;
                    do
                        c = next();
                    while (isDigit(c));
                }
                if (c == '.')
                    goto fraction;
                if (c == 'e' || c == 'E')
                    goto exponent;
                if (c == 'j' || c == 'J')
                    goto imaginary;
                if (foundDecimal)
                    return KindError; // the character after the digits is consumed
            }
            if (c == 'l' || c == 'L')
                c = next();
        } else {
            do
                c = next();
            while (isDigit(c));
            if (c == 'l' || c == 'L') {
                c = next();
            } else {
                if (c == '.') {
                fraction:
                    do
                        c = next();
                    while (isDigit(c));
                }
                if (c == 'e' || c == 'E') {
                exponent:
                    c = next();
                    if (c == '+' || c == '-')
                        c = next();
                    if (!isDigit(c))
                        return numberError(c);
                    do
                        c = next();
                    while (isDigit(c));
                }
                if (c == 'j' || c == 'J') {
                imaginary:
                    c = next();
                }
            }
        }
        setEnd(end, point, c);
        return KindNumber;
    }

    if (c == '"' || c == '\'') {
    string:
        const int quote = c;
        bool triple = false;
        int run = 0;
        bool first = true;
        while (true) {
            c = next();
            if (c == -1)
                return KindError;
            if (c == '\n') {
                if (!triple)
                    return KindError;
                run = 0;
            } else if (c == '\\') {
                if (next() == -1)
                    return KindError;
                run = 0;
            } else if (c == quote) {
                if (first && !triple) {
                    c = next();
                    if (c == quote) {
                        triple = true;
                        run = 0;
                        first = false;
                        continue;
                    }
                    setEnd(end, point, c);
                    return KindString;
                }
                ++run;
                if (!triple || run == 3) {
                    *end = *point;
                    return KindString;
                }
            } else {
                run = 0;
            }
            first = false;
        }
    }

    if (c == '\\') {
        c = next();
        if (c == '\n') {
            if (continued)
                continued->push_back(base + *point);
            goto again;
        }
        return KindError;
    }

    {
        const int c2 = next();
        const int two = twoChars(c, c2);
        if (two != KindOp) {
            const int c3 = next();
            const int three = threeChars(c, c2, c3);
            if (three != KindOp) {
                *end = *point;
                return three;
            }
            setEnd(end, point, c3);
            return two;
        }
        setEnd(end, point, c2);
        return oneChar(c);
    }
}

namespace {

// The parse loop shared by the whole parse, the window parse and the edit
// parse. Scans s[from, len) (positions relative to s, located at base);
// appends units to `units` and continued line starts to `continued`.
// stopAt(point, lineStart) is asked at every point where the scan is at
// rest (after an operator, a line end or an error), lineStart telling
// whether it is a line start; answering true ends the scan there.
// stopAfterUnit(point) is asked after a unit that leaves the scan at rest
// (see leavesScanAtRest); answering true ends the scan there. At a token
// start where the scan is as at the start of a text, kRestEvery units or
// more after the last such point kept, the start goes to `rests` (when
// given); stopAtRest(start) is asked at every such token start and ends the
// scan there when it answers true. Returns the position where it ended.
std::atomic<qint64> g_scannedUnits{0};

struct NoStop {
    template <class... A> bool operator()(A...) const { return false; }
};

constexpr int kRestEvery = 2048;

// Units: a std::vector<CParserUnit> or anything with push_back(CParserUnit&&).
template <class Units, class Stop, class StopAfterUnit, class StopAtRest>
int scanLoop(const QChar* s, int len, int from, int sBegin, qint64 base, Units& units,
             std::vector<qint64>& continued, std::vector<qint64>* rests, Stop&& stopAt,
             StopAfterUnit&& stopAfterUnit, StopAtRest&& stopAtRest);

template <class Units, class Stop, class StopAfterUnit = NoStop, class StopAtRest = NoStop>
int parseLoop(const QChar* s, int len, int from, int sBegin, qint64 base, Units& units,
              std::vector<qint64>& continued, std::vector<qint64>* rests, Stop&& stopAt,
              StopAfterUnit&& stopAfterUnit = NoStop(), StopAtRest&& stopAtRest = NoStop())
{
    const int stop = scanLoop(s, len, from, sBegin, base, units, continued, rests, std::forward<Stop>(stopAt),
                              std::forward<StopAfterUnit>(stopAfterUnit), std::forward<StopAtRest>(stopAtRest));
    g_scannedUnits.fetch_add(stop - from, std::memory_order_relaxed);
    return stop;
}

template <class Units, class Stop, class StopAfterUnit, class StopAtRest>
int scanLoop(const QChar* s, int len, int from, int sBegin, qint64 base, Units& units,
             std::vector<qint64>& continued, std::vector<qint64>* rests, Stop&& stopAt,
             StopAfterUnit&& stopAfterUnit, StopAtRest&& stopAtRest)
{
    const CLanguageAnalysis::WordSet& keyWords = CLanguageAnalysis::keyWordSet();
    const CLanguageAnalysis::WordSet& objWords = CLanguageAnalysis::objectWordSet();
    ParseState st;
    int point = from;
    int lastRest = from;
    while (point < len) {
        int start = 0;
        int end = 0;
        const size_t continuedBefore = continued.size();
        const int kind = CLanguageAnalysis::scanToken(s, &start, &end, &point, len, &continued, base);
        if (st.pending) {
            st.pending = false;
            if (kind == CLanguageAnalysis::KindEqual) {
                units.push_back(std::move(st.pendingUnit));
                continue;
            }
        }
        if (kind == CLanguageAnalysis::KindEnd)
            return len;
        // A waiting name not followed by "=" leaves nothing behind: the
        // scan is as it would be starting afresh at this token.
        if (!st.isClass && !st.isFunc && st.carried == 0) {
            // The line starts the token itself crosses lie past its start;
            // whether the scan crossed into its own start counts too.
            size_t keep = continued.size();
            while (keep > continuedBefore && continued[keep - 1] > base + start)
                --keep;
            const bool crossed = keep > 0 && continued[keep - 1] == base + start;
            if (stopAtRest(start, crossed)) {
                // From here on the previous parse's line starts stay.
                continued.resize(keep - (crossed ? 1 : 0));
                return start;
            }
            if (rests && !crossed && start >= lastRest + kRestEvery) {
                rests->push_back(base + start);
                lastRest = start;
            }
        }
        if (kind == CLanguageAnalysis::KindName || kind == CLanguageAnalysis::KindNumber
            || kind == CLanguageAnalysis::KindString || kind == CLanguageAnalysis::KindComment) {
            const QStringView text(s + start, end - start);
            const int type = CLanguageAnalysis::getType(kind, text, keyWords, objWords, &st.isClass, &st.isFunc);
            const bool keepsText = (kind != CLanguageAnalysis::KindString && kind != CLanguageAnalysis::KindComment)
                || text.size() <= CLanguageAnalysis::kLongTokenUnits;
            CParserUnit unit(type, keepsText ? text.toString() : QString(), base + start, end - start, st.carried);
            st.carried = (st.isClass || st.isFunc) ? indentationBefore(s, sBegin, start) : 0;
            if (kind == CLanguageAnalysis::KindString) {
                for (int k = start; k < end - 1; ++k)
                    if (s[k] == u'\n')
                        continued.push_back(base + k + 1);
            }
            if (type == 8) {
                st.pending = true;
                st.pendingUnit = std::move(unit);
            } else {
                units.push_back(std::move(unit));
                if (!st.isClass && !st.isFunc && point < len && stopAfterUnit(point))
                    return point;
            }
            continue;
        }
        // Operators, the newline and errors: the scan is at rest after them.
        if (kind == CLanguageAnalysis::KindError) {
            // Every newline the error took counts, its last one too: whether
            // it ended there or at the end of the text depends on what follows.
            for (int k = start; k < point; ++k)
                if (s[k] == u'\n')
                    continued.push_back(base + k + 1);
        }
        st = ParseState();
        if (point > 0 && point < len && stopAt(point, s[point - 1] == u'\n'))
            return point;
    }
    return len;
}

quint64 g_wordGeneration = 0;

void refreshWordSets(CLanguageAnalysis::WordSet& keys, CLanguageAnalysis::WordSet& objs)
{
    const QStringList k = CKeyWorkManager::getColorKeyWords();
    const QStringList o = CKeyWorkManager::getColorObjectKeyWords();
    const quint64 gen = CKeyWorkManager::generation();
    if (gen == g_wordGeneration)
        return;
    keys = CLanguageAnalysis::WordSet(k);
    objs = CLanguageAnalysis::WordSet(o);
    g_wordGeneration = gen;
}

CLanguageAnalysis::WordSet g_keys;
CLanguageAnalysis::WordSet g_objs;
// The word sets of a parse on a worker thread, which must not read the lists.
thread_local const CLanguageAnalysis::WordSet* t_keys = nullptr;
thread_local const CLanguageAnalysis::WordSet* t_objs = nullptr;

// The start of the line holding pos, or of an earlier one: the nearest line
// start where the previous parse was at rest (not inside a continued line).
qint64 restingLineStart(const QChar* s, const CParserUnitList& list, qint64 pos)
{
    auto lineStartBefore = [s](qint64 p) {
        const qsizetype newline = QStringView(s, p).lastIndexOf(u'\n');
        return qint64(newline + 1);
    };
    qint64 from = lineStartBefore(pos);
    while (from > 0 && list.isContinuedLineStart(from))
        from = lineStartBefore(from - 1);
    return from;
}

// Characters past its end that a token's scan may read before it ends.
constexpr qint64 kLookAhead = 3;

bool isClassOrDef(const CParserUnit& u)
{
    return u.type() == 4 && (u.value() == u"class" || u.value() == u"def");
}

// The text of the previous parse: the same as now before the edit and
// moved by d after it; unknown (-1) inside it.
struct OldText {
    const QChar* s;
    qint64 editFrom;
    qint64 editOldEnd;
    qint64 d;
    int at(qint64 p) const
    {
        if (p < editFrom)
            return s[p].unicode();
        return p >= editOldEnd ? s[p + d].unicode() : -1;
    }
};

// Whether the previous parse was at rest right after a unit: the next token
// started afresh with nothing carried. Not after a name waiting for "="
// (type 8) nor after "class" or "def"; after a string, number or comment,
// as before it: at rest when an operator, a line end or a name that made no
// unit lay between it and the unit in front, else as after that unit.
// units(f) calls f(unit, shift) from the unit on backwards while f answers
// true (CParserUnitList::forEachBackwardBefore).
template <class Units> bool atRestAfter(const OldText& text, Units&& units)
{
    constexpr int kLooked = 16;
    int looked = 0;
    bool atRest = true; // a scan from the start of the text is at rest
    qint64 start = -1;  // of the string, number or comment being looked behind
    units([&](const CParserUnit& u, qint64 shift) {
        if (start >= 0) {
            // Only blanks and line continuations in between carry the state.
            for (qint64 p = u.location() + shift + u.length(); p < start; ++p) {
                const int c = text.at(p);
                const int before = c == '\n' && p > 0 ? text.at(p - 1) : 0;
                if (c == -1 || before == -1) {
                    atRest = false;
                    return false;
                }
                const bool continuation = c == '\\' || (c == '\n' && before == '\\');
                if (c != ' ' && c != '\t' && c != '\f' && !continuation) {
                    atRest = true;
                    return false;
                }
            }
        }
        if (++looked > kLooked) {
            atRest = false;
            return false;
        }
        switch (u.type()) {
        case 8:
            atRest = false;
            return false;
        case 4:
        case 5:
        case 6:
        case 7:
            atRest = !isClassOrDef(u);
            return false;
        }
        start = u.location() + shift;
        atRest = true;
        return true;
    });
    return atRest;
}

// How many characters past its end the scan of a unit may have read: none
// for a closed string (but "" looks on for a third quote).
qint64 readPast(const QChar* s, const CParserUnit& u, qint64 end)
{
    if (u.type() == 3 && u.length() >= 3) {
        const QChar last = s[end - 1];
        if ((last == u'"' || last == u'\'') && s[end - 2] != last)
            return 0;
    }
    return kLookAhead;
}

// The end of the nearest unit before pos (whose scan read no further than
// pos) after which the scan was at rest, if that is on the line of pos;
// -1 when none (only the last few units are looked at).
qint64 restingUnitEnd(const QChar* s, const CParserUnitList& list, qint64 pos, qint64 floor = 0)
{
    constexpr int kLooked = 16;
    int looked = 0;
    qint64 found = -1;
    const OldText text {s, pos, pos, 0};
    list.forEachBackwardBefore(pos, [&](const CParserUnit& u, qint64 shift) {
        const qint64 end = u.location() + shift + u.length();
        if (++looked > kLooked || end < floor)
            return false;
        // A unit running on past pos (its old end may lie past the text now).
        if (end > pos || end + readPast(s, u, end) > pos)
            return true;
        if (QStringView(s + end, pos - end).contains(u'\n'))
            return false;
        const bool atRest = atRestAfter(text, [&](auto&& f) { list.forEachBackwardBefore(end, f); });
        if (atRest)
            found = end;
        return !atRest;
    });
    return found;
}

// Where a scan can begin that reaches pos in step with the previous parse:
// the end of a unit on the line of pos after which that parse was at rest,
// else the resting line start before pos.
qint64 restingStart(const QChar* s, const CParserUnitList& list, qint64 pos)
{
    // The last rest point before pos whose token, and what its scan read
    // past it, end before pos: a scan from there reads the same first token.
    qint64 rest = list.restPointAtOrBefore(pos - kLookAhead - 1);
    if (rest >= 0) {
        int start = 0;
        int end = 0;
        int point = int(rest);
        CLanguageAnalysis::scanToken(s, &start, &end, &point, int(pos), nullptr, 0);
        if (start != rest || point + kLookAhead > pos)
            rest = -1;
    }
    // Units before it need not be looked at, nor the line before it.
    const qint64 unitEnd = restingUnitEnd(s, list, pos, std::max<qint64>(rest, 0));
    if (unitEnd >= 0)
        return std::max(unitEnd, rest);
    if (rest >= 0 && !QStringView(s + rest, pos - rest).contains(u'\n'))
        return rest;
    return std::max(rest, restingLineStart(s, list, pos));
}

// Whether the previous parse (its text: old) had a unit ending at pos
// after which it was at rest.
bool oldUnitEndsAtRest(const CParserUnitList& list, const OldText& old, qint64 pos)
{
    bool ends = false;
    list.forEachBackwardBefore(pos, [&](const CParserUnit& u, qint64 shift) {
        ends = u.location() + shift + u.length() == pos;
        return false;
    });
    return ends && atRestAfter(old, [&](auto&& f) { list.forEachBackwardBefore(pos, f); });
}

} // namespace

const CLanguageAnalysis::WordSet& CLanguageAnalysis::keyWordSet()
{
    if (t_keys)
        return *t_keys;
    refreshWordSets(g_keys, g_objs);
    return g_keys;
}

const CLanguageAnalysis::WordSet& CLanguageAnalysis::objectWordSet()
{
    if (t_objs)
        return *t_objs;
    refreshWordSets(g_keys, g_objs);
    return g_objs;
}

void CLanguageAnalysis::parser(CParserUnitList& list, qint64 rangeLocation, qint64 rangeLength, const QString& string,
                               qint64 changeLeng, qint64 needchangelocation)
{
    if (changeLeng >= 0)
        list.moveLocations(changeLeng, needchangelocation);
    // The units of the window, in the positions they have now.
    if (!list.isEmpty() && list.last().location() >= rangeLocation) {
        const qint64 windowEnd = rangeLocation + rangeLength - (changeLeng < 0 ? changeLeng : 0);
        list.removeRange(rangeLocation, windowEnd, true);
    }
    if (changeLeng < 0)
        list.moveLocations(changeLeng, needchangelocation);
    if (string.isEmpty())
        return;
    ParseRoom room;
    std::vector<CParserUnit>& units = room.units;
    std::vector<qint64>& continued = room.continued;
    parseLoop(string.constData(), int(string.size()), 0, 0, rangeLocation, units, continued, nullptr,
              [](int, bool) { return false; });
    list.insertUnits(std::move(units));
}

namespace {

// Empties the list and parses the whole text, unless stopAt stops it first
// (at a point where a unit ends); false then.
template <class Stop>
bool parseWholeUntil(CParserUnitList& list, const QString& text, Stop&& stopAt)
{
    list.clear();
    ParseRoom room;
    std::vector<qint64>& continued = room.continued;
    // The units go straight into the list: no room as large as all of them
    // (a thread's first parse of a long file would fault every page of it in).
    struct ToList {
        CParserUnitList& list;
        void push_back(CParserUnit&& unit) { list.append(std::move(unit)); }
    } units{list};
    const int stop = parseLoop(text.constData(), int(text.size()), 0, 0, 0, units, continued, &room.rests,
                               std::forward<Stop>(stopAt));
    for (qint64 p : continued)
        list.appendContinued(p);
    list.insertRestPoints(room.rests);
    return stop >= text.size();
}

} // namespace

void CLanguageAnalysis::parseWhole(CParserUnitList& list, const QString& text)
{
    parseWholeUntil(list, text, [](int, bool) { return false; });
}

bool CLanguageAnalysis::parseWhole(CParserUnitList& list, const QString& text, const WordSet& keyWords,
                                   const WordSet& objectWords, const std::atomic<bool>& cancel)
{
    t_keys = &keyWords;
    t_objs = &objectWords;
    const bool whole
        = parseWholeUntil(list, text, [&cancel](int, bool) { return cancel.load(std::memory_order_relaxed); });
    t_keys = nullptr;
    t_objs = nullptr;
    return whole;
}

void CLanguageAnalysis::parseWhole(CParserUnitList& list, const QString& text, const WordSet& keyWords,
                                   const WordSet& objectWords)
{
    t_keys = &keyWords;
    t_objs = &objectWords;
    parseWhole(list, text);
    t_keys = nullptr;
    t_objs = nullptr;
}

namespace {

// Parses the lines of an edit of d units at location (newLength long now)
// into room, from a line start where the previous parse was at rest (the
// text before the edit is the same in both texts) to a line start after the
// edited lines where both parses are at rest (the text after it is the same
// in both), or to n. Gives that start and stop.
std::pair<qint64, qint64> scanEdited(const CParserUnitList& list, const QChar* s, qint64 n, qint64 location,
                                     qint64 newLength, qint64 d, ParseRoom& room)
{
    const qint64 from = restingStart(s, list, location);
    const qint64 editEnd = location + newLength;
    const OldText old {s, location, location + newLength - d, d};
    const qsizetype newline = QStringView(s + editEnd, n - editEnd).indexOf(u'\n');
    const qint64 minStop = newline < 0 ? n : editEnd + newline + 1;
    // Both parses go on alike from a line start past the edited lines where
    // both were at rest, or from the end of a unit past the edit (and what
    // its scan read) after which both were at rest.
    const qint64 stop = parseLoop(
        s, int(n), int(from), 0, 0, room.units, room.continued, &room.rests,
        [&](int point, bool lineStart) {
            return lineStart && point >= minStop && !list.isContinuedLineStart(point - d);
        },
        [&](int point) { return point >= editEnd && oldUnitEndsAtRest(list, old, point - d); },
        // Both scans are as at a text's start here, before the same text.
        [&](int start, bool crossed) {
            return start >= editEnd && list.isRestPoint(start - d) && list.isContinuedLineStart(start - d) == crossed;
        });
    return {from, stop};
}

// Puts the units of room in place of those from `from` to oldStop (in the
// old positions), moving the later ones by d.
void putEdited(CParserUnitList& list, qint64 from, qint64 oldStop, qint64 d, ParseRoom& room)
{
    list.removeRange(from, oldStop);
    list.moveLocations(d, from);
    list.insertUnits(std::move(room.units));
    list.removeContinued(from, oldStop);
    list.moveContinued(d, from);
    list.insertContinued(room.continued);
    list.removeRestPoints(from, oldStop);
    list.moveRestPoints(d, from);
    list.insertRestPoints(room.rests);
}

} // namespace

bool CLanguageAnalysis::isPlainInToken(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\n' || u == '\r' || u == '"' || u == '\'' || u == '\\')
            return false;
    }
    return true;
}

namespace {

// An edit of plain text well inside a long string or comment: the unit
// covering it only changes its length (it keeps no text), and the units
// and continued lines after it move. False when the edit is not such.
bool editInsideLongToken(CParserUnitList& list, const QChar* s, qint64 location, qint64 oldLength, qint64 newLength)
{
    // Room for a prefix and three quotes at the start.
    constexpr qint64 kStart = 5;
    const qint64 d = newLength - oldLength;
    CParserUnit u;
    if (location < kStart || !list.unitCovering(location, &u) || (u.type() != 3 && u.type() != 1)
        || location < u.location() + kStart || std::min(u.length(), u.length() + d) <= CLanguageAnalysis::kLongTokenUnits)
        return false;
    // The closing quotes (of the old text) stay after the edit.
    const qint64 oldEnd = u.end();
    const OldText old {s, location, location + oldLength, d};
    const int last = old.at(oldEnd - 1);
    const int before = old.at(oldEnd - 2);
    const int third = old.at(oldEnd - 3);
    if (last == -1 || before == -1 || third == -1)
        return false;
    const bool triple = u.type() == 3 && before == last && third == last;
    const qint64 closing = u.type() == 1 ? 0 : triple ? 3 : 1;
    if (location + oldLength > oldEnd - closing)
        return false;
    // What a backslash before the edit escapes must stay.
    if (s[location - 1] == u'\\' || !CLanguageAnalysis::isPlainInToken(QStringView(s + location, newLength)))
        return false;
    list.growUnitCovering(location, d);
    list.moveLocations(d, location + 1);
    list.moveContinued(d, location + 1);
    list.moveRestPoints(d, location + 1);
    return true;
}

} // namespace

CLanguageAnalysis::Affected CLanguageAnalysis::parserEdit(CParserUnitList& list, const QString& text,
                                                          qint64 location, qint64 oldLength, qint64 newLength,
                                                          bool removedIsPlain)
{
    const qint64 n = text.size();
    if (n == 0) {
        list.clear();
        return {0, 0};
    }
    if ((location == 0 && newLength == n) || location > n || location + newLength > n) {
        parseWhole(list, text);
        return {0, n};
    }
    const qint64 d = newLength - oldLength;
    const QChar* s = text.constData();
    if (removedIsPlain && editInsideLongToken(list, s, location, oldLength, newLength))
        return {location, newLength};

    ParseRoom room;
    const auto [from, stop] = scanEdited(list, s, n, location, newLength, d, room);
    putEdited(list, from, stop >= n ? std::numeric_limits<qint64>::max() / 2 : stop - d, d, room);
    return {from, stop - from};
}

CLanguageAnalysis::Affected CLanguageAnalysis::parserEditBefore(CParserUnitList& list, const QString& text,
                                                                qint64 location, qint64 oldLength, qint64 newLength,
                                                                qint64* parsedTo)
{
    const qint64 n = std::min<qint64>(*parsedTo, text.size());
    const qint64 d = newLength - oldLength;
    const QChar* s = text.constData();
    ParseRoom room;
    const auto [from, stop] = scanEdited(list, s, n, location, newLength, d, room);
    if (stop >= n) {
        const qint64 all = std::numeric_limits<qint64>::max() / 2;
        list.removeRange(from, all);
        list.removeContinued(from, all);
        list.removeRestPoints(from, all);
        *parsedTo = from;
        return {from, 0};
    }
    putEdited(list, from, stop - d, d, room);
    return {from, stop - from};
}

qint64 CLanguageAnalysis::scannedUnits()
{
    return g_scannedUnits.load(std::memory_order_relaxed);
}

CLanguageAnalysis::Affected CLanguageAnalysis::parseAppended(CParserUnitList& list, const QString& text,
                                                             qint64 parsedTo, bool atRest, qint64 until)
{
    const qint64 n = text.size();
    const QChar* s = text.constData();
    // The last parse is redone from the line start where it was at rest (a
    // token at its end may go on in the appended text).
    const qint64 from = atRest ? parsedTo : restingStart(s, list, parsedTo);
    // A stop needs the characters a token may look ahead at: what follows
    // can no longer change the tokens before it.
    ParseRoom room;
    std::vector<CParserUnit>& units = room.units;
    std::vector<qint64>& continued = room.continued;
    const qint64 stop = parseLoop(s, int(n), int(from), 0, 0, units, continued, &room.rests, [&](int point, bool) {
        return point >= until && point + kLookAhead <= n;
    });
    const qint64 all = std::numeric_limits<qint64>::max() / 2;
    list.removeRange(from, all);
    list.removeContinued(from, all);
    list.insertUnits(std::move(units));
    list.insertContinued(continued);
    list.removeRestPoints(from, all);
    list.insertRestPoints(room.rests);
    return {from, stop - from};
}
