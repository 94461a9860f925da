#include "catalog/Scenes.h"

#include <gtest/gtest.h>

using namespace jubrix;

TEST(Scenes, LookupByRawValueIsExact) {
    EXPECT_EQ(Scenes::fromRawValue(u"Santa\u2019s sleigh"), SceneID::sleigh);
    EXPECT_EQ(Scenes::fromRawValue(u"Santa's sleigh"), std::nullopt);
    EXPECT_EQ(Scenes::fromRawValue(u""), std::nullopt);
}
