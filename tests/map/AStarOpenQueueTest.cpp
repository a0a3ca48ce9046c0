#include "AStarOpenQueue.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <set>

namespace {

template <class Key> class AStarOpenQueueTest : public ::testing::Test {};

using KeyTypes = ::testing::Types<uint64_t, unsigned __int128>;
TYPED_TEST_SUITE(AStarOpenQueueTest, KeyTypes);

} // namespace

TYPED_TEST(AStarOpenQueueTest, PopsTheSmallestKeyWhateverThePushesAndDecreases) {
    using Key = TypeParam;
    // Ids in bits 3 to 12 under values in the top bits, with low bits that vary, as in the
    // search. Each round grows the queue to a new size with many equal values, then empties it,
    // so that every depth and every place of a child is met; every other round stops halfway, as
    // a search that finds its goal, and leaves its keys to the next.
    constexpr int kIdShift = 3;
    constexpr int kIdBits = 10;
    constexpr int kValueShift = sizeof(Key) * 8 - 20;
    auto idOf = [](Key key) { return static_cast<int>(key >> kIdShift & ((1 << kIdBits) - 1)); };
    std::mt19937 random(99);
    auto keyOf = [&](uint32_t value, int id) {
        return Key{value} << kValueShift | Key(id) << kIdShift | Key(random() % 8);
    };
    AStarOpenQueue<Key> queue;
    for (int round = 0; round < 40; ++round) {
        queue.clear(kIdShift, kIdBits);
        const int ids = 1 + round * 25;
        int nextId = 0;
        std::set<Key> expected;
        const bool stopsHalfway = round % 2 == 1;
        while (nextId < ids || !expected.empty()) {
            if (stopsHalfway && nextId == ids && expected.size() < static_cast<size_t>(ids / 2))
                break;
            const unsigned action = random() % 4;
            if (action <= 1 && nextId < ids) {
                const Key key = keyOf(1 + random() % 500, nextId++);
                queue.push(key);
                expected.insert(key);
            } else if (action == 2 && !expected.empty()) {
                // A held id's value drops, maybe to one that others have.
                const Key old = *std::next(expected.begin(), random() % expected.size());
                const uint32_t value = static_cast<uint32_t>(old >> kValueShift);
                if (value == 1)
                    continue;
                const Key key = keyOf(1 + random() % (value - 1), idOf(old));
                queue.decrease(key);
                expected.erase(old);
                expected.insert(key);
            } else if (!expected.empty()) {
                ASSERT_FALSE(queue.empty());
                ASSERT_TRUE(queue.pop() == *expected.begin()) << "round " << round;
                expected.erase(expected.begin());
            }
        }
        EXPECT_EQ(queue.empty(), expected.empty());
    }
}
