/*
 * Tests a tokenizer for Python source and the list of located units built from its text. A text
 * goes through a whole parse, and the result is compared either with a table of expected units or
 * with a list kept up to date by edits. The whole parse is the reference: after an edit, the
 * updated list must equal one built afresh from the same text. Some tests also read a running scan
 * counter to prove that an edit in a long text stays cheap. The keyword list is shared state, so a
 * test that changes it must put it back.
 */
#include "editor/engine/CKeyWorkManager.h"
#include "editor/engine/CLanguageAnalysis.h"

#include <QRandomGenerator>
#include <atomic>
#include <gtest/gtest.h>

namespace {

using Units = std::vector<std::pair<int, QString>>;

// Gives type and text of each unit but drops the location, after checking that the location and
// length point at the very text the unit holds.
Units unitsOf(const QString& text)
{
    CParserUnitList list;
    CLanguageAnalysis::parseWhole(list, text);
    Units out;
    for (const CParserUnit& u : list.toList()) {
        // Types 1 and 3, comments and strings, keep no text once they are longer than the limit,
        // so an empty value is expected for them. Other types keep their text at any length.
        const bool long_ = (u.type() == 1 || u.type() == 3) && u.length() > CLanguageAnalysis::kLongTokenUnits;
        EXPECT_EQ(long_ ? QString() : text.mid(u.location(), u.length()), u.value());
        out.emplace_back(u.type(), u.value());
    }
    return out;
}

std::string show(const Units& units)
{
    std::string s;
    for (const auto& [t, v] : units)
        s += std::to_string(t) + ":" + v.toStdString() + " | ";
    return s;
}

struct Token {
    int kind;
    QString text;
};

// Runs the scanner alone, without building units. Its kinds are numbered apart from the unit
// types: kind 1 is a name here, while unit type 1 is a comment.
std::vector<Token> tokensOf(const QString& text)
{
    std::vector<Token> out;
    int point = 0;
    while (true) {
        int start = 0;
        int end = 0;
        // The scanner moves point forward itself, and the next call resumes from there, so point
        // must not be reset inside the loop.
        const int kind = CLanguageAnalysis::generalStirng(text.constData(), &start, &end, &point, int(text.size()));
        if (kind == 0)
            break;
        // For kind 56, malformed input, only the kind is compared, so the expected tokens carry an
        // empty text.
        out.push_back({kind, kind == 56 ? QString() : text.mid(start, end - start)});
        if (point >= text.size())
            break;
    }
    return out;
}

} // namespace

TEST(CLanguageAnalysis, ScannerTokenKinds)
{
    struct Case {
        const char* text;
        std::vector<Token> tokens;
    };
    // Malformed input is one token that swallows the character that broke it: "0x+1" gives 56 and
    // then the number 1, with no token for the plus. A newline is a token of kind 53, but one
    // after a backslash gives none. The prefix "br" belongs to its string, while "rb" is a name
    // followed by a string.
    const std::vector<Case> cases = {
        {"x = 1", {{1, "x"}, {22, "="}, {2, "1"}}},
        {"a==b", {{1, "a"}, {27, "=="}, {1, "b"}}},
        {"x **= 2", {{1, "x"}, {46, "**="}, {2, "2"}}},
        {"a//=b<>c", {{1, "a"}, {48, "//="}, {1, "b"}, {28, "<>"}, {1, "c"}}},
        {"f()->x", {{1, "f"}, {7, "("}, {8, ")"}, {51, "->"}, {1, "x"}}},
        {"a...b", {{1, "a"}, {23, "."}, {23, "."}, {23, "."}, {1, "b"}}},
        {"x.5", {{1, "x"}, {2, ".5"}}},
        {"$ é", {{53, "$"}, {53, "é"}}},
        {"a\n# c\nb", {{1, "a"}, {53, "\n"}, {60, "# c"}, {53, "\n"}, {1, "b"}}},
        {"br'x' rb'y' Ur\"z\" ub", {{3, "br'x'"}, {1, "rb"}, {3, "'y'"}, {3, "Ur\"z\""}, {1, "ub"}}},
        {"'a\\'b' 'c", {{3, "'a\\'b'"}, {56, {}}}},
        {"''''x'''", {{3, "''''x'''"}}},
        {"a \\\n b", {{1, "a"}, {1, "b"}}},
        {"\\x y", {{56, {}}, {1, "y"}}},
        {"1L 0l 0x1Fl 1e5J", {{2, "1L"}, {2, "0l"}, {2, "0x1Fl"}, {2, "1e5J"}}},
        {"0x+1", {{56, {}}, {2, "1"}}},
        {"09 x", {{56, {}}, {1, "x"}}},
        {"0e+ x", {{56, {}}, {1, "x"}}},
    };
    for (const Case& c : cases) {
        const auto got = tokensOf(QString::fromUtf8(c.text));
        // Both token rows are turned into one string each, so a failure prints the full expected
        // and actual rows instead of the first difference.
        std::string want;
        std::string have;
        for (const auto& t : c.tokens)
            want += std::to_string(t.kind) + "[" + t.text.toStdString() + "] ";
        for (const auto& t : got)
            have += std::to_string(t.kind) + "[" + t.text.toStdString() + "] ";
        EXPECT_EQ(have, want) << c.text;
    }
}

TEST(CLanguageAnalysis, UnitsOfTypicalLines)
{
    struct Case {
        const char* text;
        Units units;
    };
    // Plain names and operators make no units, so "x == 1" leaves just the number, whereas "x = 1"
    // also gives x as type 8, an assigned name. "x += 1" does not count as such an assignment. An
    // unclosed single-quoted string ends with its line, so the next line is parsed as usual; an
    // unclosed triple-quoted one hides everything after it. Malformed numbers such as "09" leave
    // no unit.
    const std::vector<Case> cases = {
        {"x = 1", {{8, "x"}, {2, "1"}}},
        {"x == 1", {{2, "1"}}},
        {"x += 1", {{2, "1"}}},
        {"a = b = 3", {{8, "a"}, {8, "b"}, {2, "3"}}},
        {"a = = 1", {{8, "a"}, {2, "1"}}},
        {"class A(B):", {{4, "class"}, {6, "A"}}},
        {"class A(object, os):", {{4, "class"}, {6, "A"}, {5, "os"}}},
        {"os.path = x", {{5, "os"}, {8, "path"}}},
        {"x = .5", {{8, "x"}, {2, ".5"}}},
        {"f('' )", {{3, "''"}}},
        {"s = \"\"\"a\"\"\"", {{8, "s"}, {3, "\"\"\"a\"\"\""}}},
        {"'abc\nx = 1", {{8, "x"}, {2, "1"}}},
        {"x = '''abc\ny = 2", {{8, "x"}}},
        {"0x1F 0o17 0b101 017L 1.5e-3j", {{2, "0x1F"}, {2, "0o17"}, {2, "0b101"}, {2, "017L"}, {2, "1.5e-3j"}}},
        {"0xg", {}},
        {"1e+", {}},
        {"09", {}},
        {"x = \\\n  1", {{8, "x"}, {2, "1"}}},
        {"\\a = 1", {{2, "1"}}},
        {"if x: # note\n", {{4, "if"}, {1, "# note"}}},
        {"é = 1", {{2, "1"}}},
        {"s = 'é中' # 注释", {{8, "s"}, {3, "'é中'"}, {1, "# 注释"}}},
        {"print(self.x)", {{4, "print"}, {4, "self"}}},
        {"import numpy as np", {{4, "import"}, {5, "numpy"}, {4, "as"}}},
        {"def f(x=1):\n    return x", {{4, "def"}, {7, "f"}, {8, "x"}, {2, "1"}, {4, "return"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(unitsOf(QString::fromUtf8(c.text))), show(c.units)) << c.text;
}

TEST(CLanguageAnalysis, IndentationOfClassAndFunctionNames)
{
    CParserUnitList list;
    // The tab counts as 4 columns here and the two spaces add 2, which gives 6 for f.
    CLanguageAnalysis::parseWhole(list, "\t  def f(): pass\n\ndef g(): pass\n    class C: x = 1");
    std::vector<std::pair<QString, int>> names;
    for (const auto& u : list.toList())
        if (u.type() == 6 || u.type() == 7)
            names.emplace_back(u.value(), u.indentationLevel());
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], std::make_pair(QString("f"), 6));
    EXPECT_EQ(names[1], std::make_pair(QString("g"), 0));
    EXPECT_EQ(names[2], std::make_pair(QString("C"), 4));
    // Other units carry no indentation.
    for (const auto& u : list.toList()) {
        if (u.type() != 6 && u.type() != 7) {
            EXPECT_EQ(u.indentationLevel(), 0) << u.value().toStdString();
        }
    }
}

TEST(CLanguageAnalysis, WindowParserKeepsOneUnitPerToken)
{
    // Replace "b + c" by "dd = 7" in the middle line through the window parser.
    QString text = "x = 1\ny = b + c\nz = 3";
    CParserUnitList list;
    CLanguageAnalysis::parseWhole(list, text);
    const int at = text.indexOf("b + c");
    text.replace(at, 5, "dd = 7");
    // The window covers the whole changed line, measured after the replacement: it starts at 6 and
    // its end is 16, so 10 characters are parsed again.
    const int lineStart = text.lastIndexOf('\n', at) + 1;
    const int lineEnd = text.indexOf('\n', at);
    // The 1 is the growth of the text, 6 characters in place of 5, and at + 5 is the end of the
    // replaced part in the old text, 15. The z behind it has to move from 16 to 17.
    CLanguageAnalysis::parser(list, lineStart, lineEnd - lineStart, text.mid(lineStart, lineEnd - lineStart), 1,
                              at + 5);
    CParserUnitList whole;
    CLanguageAnalysis::parseWhole(whole, text);
    EXPECT_EQ(list.toList(), whole.toList());
}

// A worker's whole parse gives the units of the plain one while it is not
// cancelled, and gives up (false) once it is.
TEST(CLanguageAnalysis, WholeParseOnAWorkerGivesUpWhenCancelled)
{
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("line %1 = 'x' # note\n").arg(i);
    // The word sets are fetched beforehand and passed in, as this overload takes them as arguments
    // together with the cancel flag.
    const auto keys = CLanguageAnalysis::keyWordSet();
    const auto objects = CLanguageAnalysis::objectWordSet();
    CParserUnitList plain;
    CLanguageAnalysis::parseWhole(plain, text);
    std::atomic<bool> cancel{false};
    CParserUnitList list;
    EXPECT_TRUE(CLanguageAnalysis::parseWhole(list, text, keys, objects, cancel));
    EXPECT_EQ(list.toList(), plain.toList());
    // Set before the call begins, so the parse has to notice it on its own way through. The list
    // may then hold some units but not all, which is why a false result means the list must not be
    // used as complete.
    cancel = true;
    CParserUnitList cancelled;
    EXPECT_FALSE(CLanguageAnalysis::parseWhole(cancelled, text, keys, objects, cancel));
    EXPECT_LT(cancelled.count(), plain.count());
}

TEST(CLanguageAnalysis, WordListsDecideKeywordsAndObjects)
{
    CKeyWorkManager::changeColorKeyWords({"print"});
    // With a list of just "print", self and pass give no unit any more. The word class still does,
    // and the name after it is still found.
    EXPECT_EQ(show(unitsOf("print(self)\nclass A: pass")),
              show({{4, "print"}, {4, "class"}, {6, "A"}}));
    // An empty list brings the default words back, as the next line shows with self. Without this,
    // later tests in the same process would run with the reduced list.
    CKeyWorkManager::changeColorKeyWords({});
    EXPECT_EQ(show(unitsOf("print(self)")), show({{4, "print"}, {4, "self"}}));
}

// Edits applied one after another; after each, the incremental list must
// equal a whole parse of the same text.
TEST(CLanguageAnalysis, IncrementalParseEqualsWholeParse)
{
    // Holds constructs that span lines: a docstring and a returned string with assignments inside,
    // a string continued by a backslash, and a continued expression. An edit in one line can
    // therefore change the units of later lines.
    const QString base = QString::fromUtf8(
        "import os\n"
        "class Foo(object):\n"
        "    '''Doc\n"
        "    with = lines\n"
        "    '''\n"
        "    def run(self, x=1):\n"
        "        s = \"a\\\n"
        "b\"\n"
        "        y = x + \\\n"
        "            2  # add\n"
        "        return '''x = 3\n"
        "z = 4'''\n"
        "t = 0x1F; u = 'é' # ü\n");
    // Mostly fragments that open, close or break a token, such as quotes, a lone backslash or the
    // start of a number.
    const QStringList pieces = {"'''", "\"\"\"", "'", "\"", "\\\n", "\n", "#", " = ", "=", "class ", "def ",
                                "x", "os", "1", ".5", "\\", "(", ")", ":", "    ", "é", "0x", "e+", "\t"};
    // The fixed default makes runs repeatable, and SEED selects another sequence. An unset,
    // non-numeric or zero value reads as 0 and falls back to the default; STEPS below works the
    // same way.
    QRandomGenerator rng(qEnvironmentVariableIntValue("SEED") ? qEnvironmentVariableIntValue("SEED") : 20240501);
    QString text = base;
    CParserUnitList list;
    CLanguageAnalysis::parseWhole(list, text);
    for (int step = 0; step < (qEnvironmentVariableIntValue("STEPS") ? qEnvironmentVariableIntValue("STEPS") : 800); ++step) {
        const int len = int(text.size());
        // The upper bound of bounded is excluded, so len + 1 lets the edit also fall at the very
        // end of the text.
        int at = len ? int(rng.bounded(len + 1)) : 0;
        // Often edit inside a string that spans lines.
        if (step % 3 == 0) {
            const int q = text.indexOf("'''", int(rng.bounded(qMax(1, len))));
            // Lands 1 to 8 characters after the start of the quotes found: 1 or 2 splits the three
            // quotes, 3 and more falls behind them.
            if (q >= 0)
                at = qMin(len, q + 1 + int(rng.bounded(8)));
        }
        int removed = 0;
        QString inserted;
        // 0 only inserts, 1 only removes and 2 does both. The removed length may be 0, so some
        // steps change nothing, and the list has to survive that too.
        const int op = int(rng.bounded(3));
        if (op != 1)
            inserted = pieces[int(rng.bounded(int(pieces.size())))];
        if (op != 0)
            removed = qMin(len - at, int(rng.bounded(6)));
        text.replace(at, removed, inserted);
        // Keeps the text from growing without end. The whole parse replaces what the list held, so
        // the following edits start from a matching pair of text and list.
        if (text.size() > 1500) {
            text = base;
            CLanguageAnalysis::parseWhole(list, text);
        } else {
            // Takes the text as it is after the edit, with the position and the removed and
            // inserted lengths describing the change.
            CLanguageAnalysis::parserEdit(list, text, at, removed, inserted.size());
        }
        // The reference list is new in each step, while the edited one is carried on, so an error
        // left by one edit can't be hidden by a rebuild.
        CParserUnitList whole;
        CLanguageAnalysis::parseWhole(whole, text);
        ASSERT_EQ(list.toList(), whole.toList()) << "step " << step << " at " << at << "\n"
                                                 << text.toStdString();
        // Continued line starts are kept beside the units and could go stale while the units still
        // match, so they are compared separately.
        ASSERT_EQ(list.continuedLineStarts(), whole.continuedLineStarts())
            << "step " << step << " at " << at << " removed " << removed << " inserted "
            << inserted.toStdString() << "\n" << text.toStdString();
    }
}

TEST(CParserUnitList, ShiftInsertRemoveAcrossChunks)
{
    CParserUnitList list;
    for (int i = 0; i < 2000; ++i)
        list.append(CParserUnit(2, "1", i * 10, 1, 0));
    // Units at or after 10000 move by 5. Unit 999 at 9990 stays, and unit 1000 goes from 10000 to
    // 10005.
    list.moveLocations(5, 10000);
    EXPECT_EQ(list.at(999).location(), 9990);
    EXPECT_EQ(list.at(1000).location(), 10005);
    // The end of the range is excluded: unit 1499, now at 14995, goes, and unit 1500 at exactly
    // 15005 stays and becomes index 100.
    list.removeRange(995, 15005);
    EXPECT_EQ(list.count(), 600); // units 100..1499 were in the range
    EXPECT_EQ(list.at(99).location(), 990);
    EXPECT_EQ(list.at(100).location(), 15005);
    std::vector<CParserUnit> ins;
    for (int i = 0; i < 700; ++i)
        ins.emplace_back(3, "'a'", 1000 + i * 3, 3, 0);
    // The new units fill 1000 to 3099, inside the gap between 990 and 15005 that the removal left,
    // so the list stays sorted and free of overlaps.
    list.insertUnits(std::move(ins));
    const auto all = list.toList();
    ASSERT_EQ(all.size(), list.count());
    for (int i = 1; i < all.size(); ++i)
        ASSERT_LT(all[i - 1].location(), all[i].location());
    EXPECT_EQ(list.indexAtOrAfter(1000), 100);
    CParserUnit covering;
    EXPECT_TRUE(list.unitCovering(1001, &covering));
    EXPECT_EQ(covering.location(), 1000);
    // The last inserted unit starts at 3097 and is 3 long, so it covers up to 3099. Position 3100
    // belongs to no unit, and the output pointer may be null for this query.
    EXPECT_FALSE(list.unitCovering(1000 + 699 * 3 + 3, nullptr));
}

// An edit in a very long line scans near the edit only, and still leaves
// the list a whole parse gives (also past class, def and "=" waiting names).
TEST(CLanguageAnalysis, EditInLongLineScansNearIt)
{
    const QString filler = QString(200000, QLatin1Char('a'));
    const QString ab = QStringLiteral("'ab', 2, ").repeated(30000);
    const QString names = QStringLiteral("ab cd ").repeated(40000);
    struct Case {
        QString text;
        QString inserted;
        int fromEnd; // where the edit goes, counted from the end
        bool near = true; // whether the scan stays near the edit
        qint64 most = 1000; // units it may scan then
    };
    // The offsets are chosen for where they land. In the names, 150001 from the end is 25000
    // groups of 6 plus 1, right behind a "cd", so "=" turns that plain name into an assigned one.
    // In the "w = 4" case, 3 from the end makes it "w == 4", and w must lose its unit.
    const std::vector<Case> cases = {
        {"x = \"" + filler + "\"", "b", 0},
        {"x = \"" + filler + "\"", " y = 2", 0},
        {"x = [" + ab + "]", "'z'", 1},
        {"x = [" + ab + "]", "z ", 150001},
        {"x = [" + ab + "]", "class ", 100001},
        {"x = [" + ab + "]", "\"", 100001, false}, // opens a string to the end
        {"y = (" + ab + ")\nclass C: x = 'q' + \"" + filler + "\" # end", "def ", 6},
        {"v = 3 + " + ab + " w = 4", "=", 3},
        // Plain names make no units: the scan goes from and to rest points.
        {"x = " + names, "b", 0, true, 10000},
        {"x = " + names, "z ", 150001, true, 10000},
        {"x = " + names, "=", 150001, true, 10000},
        {"x = " + names + "\nclass C: pass", "def ", 100000, true, 10000},
    };
    for (const Case& c : cases) {
        QString text = c.text;
        CParserUnitList list;
        CLanguageAnalysis::parseWhole(list, text);
        const qint64 at = text.size() - c.fromEnd;
        text.insert(at, c.inserted);
        // The counter only makes sense as a difference, and it has to be read again before the
        // reference parse below, which could add to it.
        const qint64 before = CLanguageAnalysis::scannedUnits();
        CLanguageAnalysis::parserEdit(list, text, at, 0, c.inserted.size());
        if (c.near) {
            EXPECT_LT(CLanguageAnalysis::scannedUnits() - before, c.most) << c.inserted.toStdString() << " " << c.fromEnd;
        }
        CParserUnitList whole;
        CLanguageAnalysis::parseWhole(whole, text);
        EXPECT_EQ(list.toList(), whole.toList()) << c.inserted.toStdString() << " " << c.fromEnd;
        EXPECT_EQ(list.continuedLineStarts(), whole.continuedLineStarts());
    }
}

// Edits inside a string or comment too long to keep its text: a plain one
// well inside only changes the unit's length, with no scan; any other goes
// through the scan. Either way the list is a whole parse's.
TEST(CLanguageAnalysis, EditsInsideLongStringsAndCommentsEqualWholeParse)
{
    // Each line holds a pair of backslashes, that is, one escaped backslash, so the string stays
    // open while giving the cases below a place to break up the pair.
    QString lines;
    while (lines.size() < CLanguageAnalysis::kLongTokenUnits + 2000)
        lines += QStringLiteral("ab cd\\\\ef %1\n").arg(lines.size());
    const QString base = QStringLiteral("a = 1\ns = '''") + lines + QStringLiteral("'''\n# ")
        + QString(CLanguageAnalysis::kLongTokenUnits + 500, QLatin1Char('c')) + QStringLiteral("\nt = \"")
        + QString(CLanguageAnalysis::kLongTokenUnits + 10, QLatin1Char('q')) + QStringLiteral("\" + b\n");
    const qint64 comment = base.indexOf(QLatin1Char('#'));
    const qint64 string2 = base.indexOf(QLatin1Char('"'));
    const qint64 backslash = base.indexOf(QLatin1Char('\\'));
    struct Case {
        qint64 at;
        int removed;
        QString inserted;
        bool scans; // whether the scan must run
    };
    // The 13 is the length of the text up to and including the opening quotes, so 13 +
    // lines.size() is the first closing quote. The text ends with a quote and five more
    // characters, so size - 6 inserts before that quote, still inside the string, and size - 5
    // inserts behind it.
    const std::vector<Case> cases = {
        {3000, 0, "x", false},
        {3000, 4, "", false},
        {3000, 3, "yz ", false},
        {comment + 100, 0, "zz", false},
        {string2 + 40, 2, "", false},
        {3000, 0, "'", true}, // a quote may end it
        {3000, 0, "\n", true},
        {3000, 0, "\\", true},
        {backslash + 1, 0, "x", true}, // after a backslash
        {backslash, 1, "", true},      // removes one
        {14, 0, "x", true},            // at the quotes' start
        {string2 - 3, 0, "x", true},   // before the string
        {base.size() - 6, 0, "x", false}, // just before its closing quote
        {base.size() - 5, 0, "x", true},  // just after it
        {13 + lines.size(), 0, "x", false}, // just before three closing quotes
        {14 + lines.size(), 0, "x", true},  // between them
        {comment + 1, 0, "x", true},   // just after the mark
    };
    for (const Case& c : cases) {
        QString text = base;
        CParserUnitList list;
        CLanguageAnalysis::parseWhole(list, text);
        // Must be copied before the replacement. The parser gets only the new text, so it can't
        // see for itself whether a quote, backslash or newline was taken out.
        const QString removed = text.mid(c.at, c.removed);
        text.replace(c.at, c.removed, c.inserted);
        const qint64 before = CLanguageAnalysis::scannedUnits();
        CLanguageAnalysis::parserEdit(list, text, c.at, c.removed, c.inserted.size(),
                                      CLanguageAnalysis::isPlainInToken(removed));
        // Checked in both directions: a scan where none is needed fails as well as a missing one.
        EXPECT_EQ(CLanguageAnalysis::scannedUnits() > before, c.scans) << c.at << " " << c.inserted.toStdString();
        CParserUnitList whole;
        CLanguageAnalysis::parseWhole(whole, text);
        EXPECT_EQ(list.toList(), whole.toList()) << c.at << " " << c.inserted.toStdString();
        EXPECT_EQ(list.continuedLineStarts(), whole.continuedLineStarts()) << c.at;
    }

    // Random edits, mostly plain ones inside the long tokens, one after another.
    const QStringList pieces = {"x", "ab", " ", "'", "'''", "\"", "\\", "\n", "#", "é"};
    QRandomGenerator rng(qEnvironmentVariableIntValue("SEED") ? qEnvironmentVariableIntValue("SEED") : 4242);
    QString text = base;
    CParserUnitList list;
    CLanguageAnalysis::parseWhole(list, text);
    for (int step = 0; step < 300; ++step) {
        const int len = int(text.size());
        const int at = int(rng.bounded(len + 1));
        const int removed = rng.bounded(2) ? qMin(len - at, int(rng.bounded(5))) : 0;
        // In two of three steps the piece comes from the first three entries, which are plain;
        // otherwise any entry may be picked. The order of the list therefore matters.
        const QString inserted = pieces[int(rng.bounded(rng.bounded(3) ? 3 : int(pieces.size())))];
        const QString gone = text.mid(at, removed);
        text.replace(at, removed, inserted);
        CLanguageAnalysis::parserEdit(list, text, at, removed, inserted.size(), CLanguageAnalysis::isPlainInToken(gone));
        CParserUnitList whole;
        CLanguageAnalysis::parseWhole(whole, text);
        ASSERT_EQ(list.toList(), whole.toList()) << "step " << step << " at " << at;
        ASSERT_EQ(list.continuedLineStarts(), whole.continuedLineStarts()) << "step " << step << " at " << at;
    }
}

// Random edits in lines of plain names, which make no units: the scans go
// from and stop at the rest points, and the list stays a whole parse's.
TEST(CLanguageAnalysis, EditsInLinesOfNamesEqualWholeParse)
{
    const QString base = QStringLiteral("x = ") + QStringLiteral("ab cd ").repeated(3000) + QStringLiteral("\ny = (")
        + QStringLiteral("ef gh ").repeated(2000) + QStringLiteral(")\n");
    // The first three entries are harmless and are picked more often below. Others, such as "class
    // ", "def " and "=", turn a neighbouring plain name into a unit, and a quote or "#" can
    // swallow the rest of a line.
    const QStringList pieces = {"z", " ", "ab ", "=", " = ", "class ", "def ", "'", "#", "\n", "(", "\\\n", "1", "if "};
    QRandomGenerator rng(qEnvironmentVariableIntValue("SEED") ? qEnvironmentVariableIntValue("SEED") : 9191);
    QString text = base;
    CParserUnitList list;
    CLanguageAnalysis::parseWhole(list, text);
    for (int step = 0; step < 400; ++step) {
        const int len = int(text.size());
        const int at = int(rng.bounded(len + 1));
        const int removed = rng.bounded(2) ? qMin(len - at, int(rng.bounded(5))) : 0;
        const QString inserted = pieces[int(rng.bounded(rng.bounded(2) ? 3 : int(pieces.size())))];
        const QString gone = text.mid(at, removed);
        text.replace(at, removed, inserted);
        CLanguageAnalysis::parserEdit(list, text, at, removed, inserted.size(), CLanguageAnalysis::isPlainInToken(gone));
        CParserUnitList whole;
        // Since most of this text makes no units, a scan that starts or stops at the wrong place
        // shows up here as a missing or extra name near the edit.
        CLanguageAnalysis::parseWhole(whole, text);
        ASSERT_EQ(list.toList(), whole.toList()) << "step " << step << " at " << at << " -" << removed << " +"
                                                 << inserted.toStdString();
        ASSERT_EQ(list.continuedLineStarts(), whole.continuedLineStarts()) << "step " << step << " at " << at;
    }
}
