// The console's input history: what is kept, and how the recall walks it.
#include "console/engine/CConsoleHistory.h"

#include <gtest/gtest.h>

namespace {

TEST(CConsoleHistoryTest, KeepsTheNewestLinesAndWalksThemBothWays)
{
    CConsoleHistory history;
    EXPECT_TRUE(history.getLastValue().isNull());
    EXPECT_TRUE(history.getNextValue().isNull());
    history.add(QString()); // an empty line is not kept
    EXPECT_TRUE(history.lines().isEmpty());

    for (int i = 0; i < CConsoleHistory::kHistoryMax + 2; ++i)
        history.add(QStringLiteral("line %1").arg(i));
    ASSERT_EQ(history.lines().size(), CConsoleHistory::kHistoryMax);
    EXPECT_EQ(history.lines().first(), QStringLiteral("line 2"));
    EXPECT_EQ(history.index(), history.lines().size());

    // Back to the oldest, past it (it stays null), then forward again.
    for (int i = CConsoleHistory::kHistoryMax + 1; i >= 2; --i)
        EXPECT_EQ(history.getLastValue(), QStringLiteral("line %1").arg(i));
    EXPECT_TRUE(history.getLastValue().isNull());
    EXPECT_TRUE(history.getLastValue().isNull());
    EXPECT_EQ(history.index(), -1);
    EXPECT_EQ(history.getNextValue(), QStringLiteral("line 2"));
    EXPECT_EQ(history.getNextValue(), QStringLiteral("line 3"));
    EXPECT_EQ(history.getLastValue(), QStringLiteral("line 2"));
}

TEST(CConsoleHistoryTest, ARecalledLineEnteredAgainMovesToTheEnd)
{
    CConsoleHistory history;
    for (const char* line : {"a", "b", "c"})
        history.add(QString::fromLatin1(line));
    EXPECT_EQ(history.getLastValue(), QStringLiteral("c"));
    EXPECT_EQ(history.getLastValue(), QStringLiteral("b"));
    history.add(QStringLiteral("b"));
    EXPECT_EQ(history.lines(), (QStringList{"a", "c", "b"}));
    // The recall starts again from the newest.
    EXPECT_TRUE(history.getNextValue().isNull());
    EXPECT_EQ(history.getLastValue(), QStringLiteral("b"));

    // A new line equal to one not recalled is kept twice; a recalled line
    // edited before it is entered leaves the recalled one in place.
    history.add(QStringLiteral("a"));
    EXPECT_EQ(history.lines(), (QStringList{"a", "c", "b", "a"}));
    EXPECT_EQ(history.getLastValue(), QStringLiteral("a"));
    EXPECT_EQ(history.getLastValue(), QStringLiteral("b"));
    history.add(QStringLiteral("b2"));
    EXPECT_EQ(history.lines(), (QStringList{"a", "c", "b", "a", "b2"}));
}

} // namespace
