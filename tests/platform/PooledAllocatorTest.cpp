#include "platform/core/PooledAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Node : std::enable_shared_from_this<Node> {
    explicit Node(std::string n) : name(std::move(n)) {}
    std::string name;
    double weight = 1.5;
};

std::shared_ptr<Node> make(const std::string& name)
{
    return std::allocate_shared<Node>(platform::PooledAllocator<Node>(), name);
}

} // namespace

// Objects made through the pool behave as made by make_shared, past the end
// of a slab, and the blocks of those gone are used again.
TEST(PooledAllocator, ObjectsLiveAndTheirBlocksComeBack)
{
    std::vector<std::shared_ptr<Node>> nodes;
    const size_t count = 3 * platform::FixedSizePool::kSlabBytes / sizeof(Node);
    for (size_t i = 0; i < count; ++i)
        nodes.push_back(make(std::to_string(i)));
    for (size_t i = 0; i < count; i += count / 7)
        ASSERT_EQ(nodes[i]->name, std::to_string(i));
    EXPECT_EQ(nodes[5]->shared_from_this(), nodes[5]);
    std::set<const void*> distinct;
    for (const auto& n : nodes)
        distinct.insert(n.get());
    EXPECT_EQ(distinct.size(), count);

    std::set<const void*> freed;
    for (size_t i = 0; i < 100; ++i) {
        freed.insert(nodes.back().get());
        nodes.pop_back();
    }
    for (int i = 0; i < 100; ++i) {
        nodes.push_back(make("again"));
        EXPECT_TRUE(freed.count(nodes.back().get())) << i;
    }
}

// Once every block has come back, the slabs past those kept go back to the
// system; the kept ones serve again, all their blocks free.
TEST(PooledAllocator, SlabsPastTheKeptGoWhenAllBlocksAreBack)
{
    using platform::FixedSizePool;
    FixedSizePool pool(40, 8);
    std::vector<void*> blocks;
    const size_t perSlab = FixedSizePool::kSlabBytes / 40;
    const size_t count = perSlab * (FixedSizePool::kKeptSlabs + 2) + 1;
    for (size_t i = 0; i < count; ++i)
        blocks.push_back(pool.take());
    EXPECT_EQ(pool.slabs(), FixedSizePool::kKeptSlabs + 3);
    for (size_t i = 1; i < blocks.size(); ++i)
        pool.giveBack(blocks[i]);
    EXPECT_EQ(pool.slabs(), FixedSizePool::kKeptSlabs + 3);
    pool.giveBack(blocks[0]);
    EXPECT_EQ(pool.slabs(), FixedSizePool::kKeptSlabs);
    std::vector<void*> again;
    for (size_t i = 0; i < perSlab * FixedSizePool::kKeptSlabs; ++i)
        again.push_back(pool.take());
    // Every block distinct (three million of them: sorted, not a set).
    std::sort(again.begin(), again.end());
    EXPECT_EQ(std::adjacent_find(again.begin(), again.end()), again.end());
    EXPECT_EQ(pool.slabs(), FixedSizePool::kKeptSlabs);
    for (void* b : again)
        pool.giveBack(b);
}

// Made on one thread, dropped on others, while others make more.
TEST(PooledAllocator, ThreadsMakeAndDropTogether)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int round = 0; round < 50; ++round) {
                std::vector<std::shared_ptr<Node>> mine;
                for (int i = 0; i < 2000; ++i)
                    mine.push_back(make(std::to_string(t * 1000000 + i)));
                std::thread dropper([batch = std::move(mine)]() mutable { batch.clear(); });
                dropper.join();
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    auto last = make("last");
    EXPECT_EQ(last->name, "last");
}
