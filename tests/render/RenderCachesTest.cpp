// The cache registry: costs are reported by kind, and a trim that destroys another cache's owner
// (a canvas going with a picture) never runs that cache's trim afterwards.

#include "services/RenderCaches.h"

#include <gtest/gtest.h>

#include <memory>

using namespace jubrix;

namespace {

TEST(RenderCaches, ReportAddsUpCachesOfOneKind) {
    const int a =
        RenderCaches::add({QStringLiteral("test kind"), 10, [] { return std::int64_t(3); }, {}});
    const int b =
        RenderCaches::add({QStringLiteral("test kind"), 10, [] { return std::int64_t(4); }, {}});
    std::int64_t cost = -1;
    for (const auto& r : RenderCaches::report())
        if (r.name == QStringLiteral("test kind"))
            cost = r.cost;
    EXPECT_EQ(cost, 7);
    RenderCaches::remove(a);
    RenderCaches::remove(b);
    for (const auto& r : RenderCaches::report())
        EXPECT_NE(r.name, QStringLiteral("test kind"));
}

TEST(RenderCaches, ACacheRemovedDuringATrimIsNotTrimmed) {
    struct Owner {
        int trims = 0;
        int handle = 0;
    };
    auto owner = std::make_unique<Owner>();
    int trimsBeforeGoing = -1;
    // Registered first, so it trims first and takes the owner (and its registration) with it.
    const int holder = RenderCaches::add({QStringLiteral("owner holder"), 0, {}, [&] {
                                              if (owner) {
                                                  RenderCaches::remove(owner->handle);
                                                  trimsBeforeGoing = owner->trims;
                                                  owner.reset();
                                              }
                                          }});
    Owner* raw = owner.get();
    raw->handle = RenderCaches::add({QStringLiteral("owned"), 0, {}, [raw] { ++raw->trims; }});
    RenderCaches::trim(); // with a stale entry this would write into the destroyed owner
    EXPECT_FALSE(owner);
    EXPECT_EQ(trimsBeforeGoing, 0);
    RenderCaches::remove(holder);
}

} // namespace
