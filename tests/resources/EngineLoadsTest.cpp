// The engine's own loaders accept the shipped files: the artwork table lists every requested
// image, and every toy's turntable builds from its sheets. This catches a name or column count
// that drifted between the code and the resources.

#include "ResourceCheck.h"
#include "render/Assets.h"
#include "render/LottiePlayer.h"
#include "render/MaxxingToy.h"
#include "render/Turntable.h"
#include "services/Resources.h"

#include <gtest/gtest.h>

using namespace jubrix;

namespace {

// Parses the manifest once, on first call, and shares it with every test in this file; a parse
// failure lands in its error field rather than throwing, so the fixture checks it before use.
const resourcecheck::Manifest& manifest() {
    static const resourcecheck::Manifest m =
        resourcecheck::readManifest(QStringLiteral(JUBRIX_RESOURCE_MANIFEST));
    return m;
}

class EngineLoads : public testing::Test {
protected:
    void SetUp() override {
        // Stopping here on a parse error matters because an empty entry list would let every loop
        // below pass without checking anything.
        ASSERT_TRUE(manifest().error.isEmpty());
        Resources::setRoot(QStringLiteral(JUBRIX_TEST_RESOURCES));
        // Clearing the turntable cache on the way in and out keeps turntables built from one
        // resources root from being served to a test that set another.
        Turntable::clearCache();
    }
    void TearDown() override {
        Turntable::clearCache();
        // Resetting the root to empty stops later suites from reading the test resources tree by
        // accident.
        Resources::setRoot({});
    }
};

TEST_F(EngineLoads, ArtworkTableListsEveryRequestedImage) {
    const auto table = FestivalAssets::buildTable(QStringLiteral(JUBRIX_TEST_RESOURCES));
    for (const resourcecheck::Entry& e : manifest().entries) {
        if (e.kind != resourcecheck::Kind::Image)
            continue;
        const auto it = table.find(e.name);
        // ASSERT rather than EXPECT, because the size checks below would dereference the end
        // iterator when the name is missing.
        ASSERT_NE(it, table.end()) << e.name.toStdString() << " is not in the artwork table";
        EXPECT_GT(it->size.width(), 0) << e.name.toStdString();
        EXPECT_GT(it->size.height(), 0) << e.name.toStdString();
    }
}

TEST_F(EngineLoads, EveryToySheetIsListedWithItsColumnsAndBuilds) {
    for (MaxxingToy toy : allMaxxingToys()) {
        // Every sheet name the engine asks for must appear as a Sheet entry, and each listing of
        // it must carry sheetColumns(toy); a duplicate listing is compared too.
        for (const QString& sheet : Turntable::sheetNames(toy)) {
            bool listed = false;
            for (const resourcecheck::Entry& e : manifest().entries)
                if (e.kind == resourcecheck::Kind::Sheet && e.name == sheet) {
                    listed = true;
                    EXPECT_EQ(e.columns, sheetColumns(toy)) << sheet.toStdString();
                }
            EXPECT_TRUE(listed) << sheet.toStdString() << " is missing from the manifest";
        }
        const auto turntable = Turntable::build(toy, 128);
        ASSERT_NE(turntable, nullptr) << rawValue(toy).toStdString() << " does not build";
        // Each variant holds columns squared over two frames, the sheet rule of half as many rows
        // as columns: 8 columns give 4 rows, so 32 frames.
        for (const auto& variant : turntable->variants)
            EXPECT_EQ(int(variant.size()), sheetColumns(toy) * sheetColumns(toy) / 2)
                << rawValue(toy).toStdString();
    }
    // With the third argument set, the gift must build with exactly one variant.
    const auto countdownGift = Turntable::build(MaxxingToy::gift, 128, true);
    ASSERT_NE(countdownGift, nullptr);
    EXPECT_EQ(countdownGift->variants.size(), 1u);
}

TEST_F(EngineLoads, EveryClipLoadsAndDrawsBelowTheHeadroom) {
    // View sizes as the scenes lay them out on a 1920 x 1080 screen.
    struct Case {
        LottieClip clip;
        QSize view;
    } cases[] = {{LottieClip::sleigh, {720, 540}},
                 {LottieClip::orangeCat, {270, 270}},
                 {LottieClip::tuxedoCat, {378, 270}},
                 {LottieClip::hangingSanta, {1920, 1080}}};
    for (const Case& c : cases) {
        const std::string name = rawValue(c.clip).toStdString();
        bool listed = false;
        for (const resourcecheck::Entry& e : manifest().entries)
            listed = listed || (e.kind == resourcecheck::Kind::Clip && e.name == rawValue(c.clip));
        EXPECT_TRUE(listed) << name << " is missing from the manifest";
        const auto clip = ClipAnimation::load(c.clip);
        ASSERT_NE(clip, nullptr) << name;
        // More than one frame, so the clip actually animates.
        EXPECT_GT(clip->totalFrames(), 1) << name;
        const double headroom = 0.2;
        const ClipFrame frame = clip->render({1.3, headroom, c.view}, discoLook(c.clip));
        ASSERT_FALSE(frame.image.isNull()) << name;
        // The drawn rectangle may not start above the headroom: for the 720 x 540 sleigh view that
        // is row 108.
        EXPECT_GE(frame.rect.top(), int(headroom * c.view.height())) << name;
        // Counts pixels with any alpha at all; the threshold is a fiftieth of the frame, e.g. 1458
        // pixels for a 270 x 270 frame.
        int drawn = 0;
        for (int y = 0; y < frame.image.height(); ++y)
            for (int x = 0; x < frame.image.width(); ++x)
                drawn += qAlpha(frame.image.pixel(x, y)) > 0;
        // The character is drawn, not a speck (the hanging Santa is slim in a wide frame).
        EXPECT_GT(drawn, frame.image.width() * frame.image.height() / 50) << name;
    }
}

} // namespace
