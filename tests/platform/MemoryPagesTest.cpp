#include "platform/core/MemoryPages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <tuple>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using platform::MemoryPages;

namespace {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
constexpr size_t kBlock = 4 * 1024 * 1024;

// Whether a block of kBlock bytes made now gets pages of its own (the
// bytes in mapped blocks grow by it) rather than a place in the heap.
bool blockIsMappedApart()
{
    const size_t before = mallinfo2().hblkhd;
    void* p = std::malloc(kBlock);
    const bool apart = mallinfo2().hblkhd >= before + kBlock;
    std::free(p);
    return apart;
}
#endif
} // namespace

// Large blocks get pages of their own, except while a scope to reuse pages
// lives (however deeply nested); freed pages stay in the heap while held,
// and go back once the last hold is given back.
TEST(MemoryPages, LargeBlocksComeFromTheHeapInAReuseScopeAndFreedPagesStayWhileHeld)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the rule is glibc's allocator's; this build has another";
#else
    EXPECT_TRUE(blockIsMappedApart());
    {
        const MemoryPages::ReuseScope outer;
        EXPECT_FALSE(blockIsMappedApart());
        {
            const MemoryPages::ReuseScope inner;
            EXPECT_FALSE(blockIsMappedApart());
        }
        EXPECT_FALSE(blockIsMappedApart());
    }
    EXPECT_TRUE(blockIsMappedApart());

    // A heap block at the top, written, then freed: while held, its pages
    // stay; once every hold is given back, the free itself gives them back.
    auto arenaBeforeAndAfterFree = [] {
        void* p = nullptr;
        {
            const MemoryPages::ReuseScope reuse;
            p = std::malloc(2 * kBlock);
        }
        std::memset(p, 1, 2 * kBlock);
        const size_t before = mallinfo2().arena;
        std::free(p);
        return std::make_pair(before, mallinfo2().arena);
    };
    MemoryPages::holdFreedPages();
    MemoryPages::holdFreedPages();
    auto [before, after] = arenaBeforeAndAfterFree();
    EXPECT_GE(after, before);
    MemoryPages::releaseFreedPages();
    std::tie(before, after) = arenaBeforeAndAfterFree();
    EXPECT_GE(after, before) << "one hold is still there";
    MemoryPages::releaseFreedPages();
    std::tie(before, after) = arenaBeforeAndAfterFree();
    EXPECT_LE(after + kBlock, before);
#endif
}
