// The memory cache behind the lettering, sprite and pile caches.
#include "services/BoundedCache.h"

#include <gtest/gtest.h>

using namespace jubrix;

namespace {

TEST(BoundedCache, CountLimitEvictsTheLeastRecentlyUsed) {
    BoundedCache<int> cache(3, 0);
    cache.insert("a", 1);
    cache.insert("b", 2);
    cache.insert("c", 3);
    EXPECT_EQ(cache.get("a"), 1); // a is now the most recent
    cache.insert("d", 4);
    EXPECT_FALSE(cache.contains("b"));
    EXPECT_TRUE(cache.contains("a"));
    EXPECT_TRUE(cache.contains("c"));
    EXPECT_TRUE(cache.contains("d"));
    EXPECT_EQ(cache.count(), 3);
}

TEST(BoundedCache, CostLimitKeepsTheTotalWithinBudget) {
    BoundedCache<int> cache(0, 100);
    cache.insert("a", 1, 40);
    cache.insert("b", 2, 40);
    cache.insert("c", 3, 40); // evicts a
    EXPECT_EQ(cache.totalCost(), 80);
    EXPECT_FALSE(cache.contains("a"));
    cache.insert("huge", 4, 101); // larger than the whole budget: not kept, nothing evicted
    EXPECT_FALSE(cache.contains("huge"));
    EXPECT_EQ(cache.totalCost(), 80);
    cache.insert("b", 5, 10); // replacing an entry replaces its cost
    EXPECT_EQ(cache.totalCost(), 50);
    EXPECT_EQ(cache.get("b"), 5);
    cache.remove("c");
    EXPECT_EQ(cache.totalCost(), 10);
    cache.clear();
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.totalCost(), 0);
    EXPECT_FALSE(cache.get("b"));
}

} // namespace
