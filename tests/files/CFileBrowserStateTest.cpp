/*
 * Checks the state that a file list keeps between its appearances. One call both reads and arms
 * the refresh flag, a scroll target is handed out once and then cleared, and a change of folder
 * replaces the path and its writability while the sort order and the operations mode stay.
 */
#include "files/engine/CFileBrowserState.h"

#include <gtest/gtest.h>

namespace {

// A screen's first appearance follows its creation and shows fresh rows;
// every later one re-reads the folder, also after a command turned the
// refresh off for one appearance.
TEST(CFileBrowserStateTest, TheFirstAppearanceOnlyArmsTheRefresh)
{
    CFileBrowserState state;
    EXPECT_FALSE(state.armOrRefresh());
    EXPECT_TRUE(state.refreshDue());
    EXPECT_TRUE(state.armOrRefresh());
    EXPECT_TRUE(state.armOrRefresh());
    // Turning the flag off costs one refresh: the next call returns false and arms it again, so
    // the one after returns true.
    state.setRefreshDue(false);
    EXPECT_FALSE(state.armOrRefresh());
    EXPECT_TRUE(state.armOrRefresh());
}

TEST(CFileBrowserStateTest, AnEntryToScrollToIsTakenOnce)
{
    CFileBrowserState state;
    EXPECT_TRUE(state.takeScrollToName().isNull());
    state.setScrollToName(QStringLiteral("a.py"));
    EXPECT_EQ(state.takeScrollToName(), QStringLiteral("a.py"));
    EXPECT_TRUE(state.scrollToName().isEmpty());
    EXPECT_TRUE(state.takeScrollToName().isEmpty());
}

TEST(CFileBrowserStateTest, MovingToAFolderSetsItsWritabilityAndKeepsTheOrderAndModes)
{
    CFileBrowserState state;
    EXPECT_EQ(state.sortStates(), (CFileBrowserState::SortStates{1, 1, 0, 0}));
    state.sortStates().size = 2;
    state.setShowsOperations(true);
    state.setFolder(QStringLiteral("/docs/read-only"), false);
    EXPECT_EQ(state.folder(), QStringLiteral("/docs/read-only"));
    EXPECT_FALSE(state.canWrite());
    state.setFolder(QStringLiteral("/docs/mine"), true);
    EXPECT_TRUE(state.canWrite());
    // size is the last of the four values, so {1, 1, 0, 0} has become {1, 1, 0, 2}.
    EXPECT_EQ(state.sortStates(), (CFileBrowserState::SortStates{1, 1, 0, 2}));
    EXPECT_TRUE(state.showsOperations());
}

} // namespace
