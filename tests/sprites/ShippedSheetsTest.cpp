// The sheets the build renders into the resources tree: every toy must load with whole frame
// lists. Skipped when the tree has no sheets (a build without the generators).
#include "render/Turntable.h"
#include "services/Resources.h"

#include <gtest/gtest.h>

#include <QDir>
#include <vector>

using namespace jubrix;

namespace {

QString shippedRoot() {
    return qEnvironmentVariable("JUBRIX_RESOURCES", QStringLiteral(JUBRIX_TEST_RESOURCES));
}

TEST(ShippedSheets, EveryToyLoadsAtEveryResolution) {
    if (QDir(shippedRoot() + "/Turntables").entryList({"*.webp"}).isEmpty())
        GTEST_SKIP() << "no sheets in " << shippedRoot().toStdString();
    Resources::setRoot(shippedRoot());
    for (MaxxingToy toy : allMaxxingToys()) {
        const std::vector<double> diameters =
            toy == MaxxingToy::button ? std::vector<double>{100, 200} : std::vector<double>{100};
        for (double diameter : diameters) {
            Turntable::clearCache();
            const auto t = Turntable::load(toy, diameter);
            ASSERT_TRUE(t) << rawValue(toy).toStdString() << " at " << diameter;
            const std::size_t frames = sheetColumns(toy) == 8 ? 32 : 8;
            for (const auto& variant : t->variants) {
                ASSERT_EQ(variant.size(), frames);
                EXPECT_EQ(variant[0].bitmap().width(), Turntable::framePixelsFor(diameter))
                    << rawValue(toy).toStdString();
            }
        }
    }
    Turntable::clearCache();
    const auto gift = Turntable::load(MaxxingToy::gift, 100, true);
    ASSERT_TRUE(gift);
    EXPECT_EQ(gift->variants.size(), 1u);
    Turntable::clearCache();
    Resources::setRoot({});
}

} // namespace
