// The scene registry: one row per scene, traits that agree with the catalogue, and the canvas
// dispatch (design-space fit, unscaled scenes, empty canvases).

#include "scenes/SceneRegistry.h"
#include "render/RecordingSurface.h"

#include <gtest/gtest.h>

#include <map>

using namespace jubrix;

namespace {

// operator[] adds a zero entry for any scene without a row, so that scene fails the per-scene
// check. A map larger than sceneCount means a row names an index outside Scenes::allCases().
TEST(SceneRegistry, EverySceneHasExactlyOneRow) {
    std::map<int, int> rowsPerScene;
    for (const SceneRow& r : SceneRegistry::rows())
        ++rowsPerScene[index(r.scene)];
    for (SceneID s : Scenes::allCases())
        EXPECT_EQ(rowsPerScene[index(s)], 1) << rawValue(s).toStdString();
    EXPECT_EQ(rowsPerScene.size(), std::size_t(sceneCount));
}

// The expected traits are rebuilt here, independently of the registry, from two tables and the
// rules below; scenes missing from a table expect no toy and canvas content.
TEST(SceneRegistry, TraitsAgreeWithTheCatalogue) {
    const std::map<SceneID, MaxxingToy> toys = {
        {SceneID::likeButtons, MaxxingToy::button},   {SceneID::jellyHearts, MaxxingToy::heart},
        {SceneID::foilBalloons, MaxxingToy::balloon}, {SceneID::ribbonGifts, MaxxingToy::gift},
        {SceneID::pastelPlushies, MaxxingToy::plush}, {SceneID::coins, MaxxingToy::coin},
        {SceneID::skullPile, MaxxingToy::skull},      {SceneID::icePile, MaxxingToy::ice},
        {SceneID::capsules, MaxxingToy::pill},        {SceneID::treePile, MaxxingToy::tree},
        {SceneID::christmasGifts, MaxxingToy::gift},
    };
    const std::map<SceneID, ArtworkContent> contents = {
        {SceneID::sleigh, ArtworkContent::sleighClip},
        {SceneID::discoSanta, ArtworkContent::discoSantaClip},
        {SceneID::orangeCat, ArtworkContent::catClip},
        {SceneID::tuxedoCat, ArtworkContent::catClip},
        {SceneID::snow, ArtworkContent::snowOnly},
        {SceneID::hanukkah, ArtworkContent::lamp},
    };
    for (SceneID s : Scenes::allCases()) {
        SCOPED_TRACE(rawValue(s).toStdString());
        const SceneRow& row = SceneRegistry::row(s);
        const SceneTraits& t = row.traits;
        EXPECT_EQ(row.scene, s);

        // christmasLights is tested first, so it expects snow behind whatever its group. The rest
        // of the christmas group, treePile and christmasGifts expect snow above it.
        const SnowLayer snow = s == SceneID::christmasLights ? SnowLayer::behind
                               : group(s) == SceneGroup::christmas || s == SceneID::treePile ||
                                       s == SceneID::christmasGifts
                                   ? SnowLayer::above
                                   : SnowLayer::none;
        EXPECT_EQ(t.snow, snow);

        const auto toy = toys.find(s);
        EXPECT_EQ(t.toy, toy == toys.end() ? std::nullopt : std::optional(toy->second));

        const auto content = contents.find(s);
        EXPECT_EQ(t.content, content == contents.end() ? ArtworkContent::canvas : content->second);
        const bool clip = t.content == ArtworkContent::sleighClip ||
                          t.content == ArtworkContent::discoSantaClip ||
                          t.content == ArtworkContent::catClip;
        // "Snowfall" is all snow layer: its canvas is empty too.
        EXPECT_EQ(row.draw == nullptr, clip || t.content == ArtworkContent::snowOnly)
            << "clips and the snow-only scene draw nothing on the canvas, others do";

        EXPECT_EQ(t.unscaled,
                  s == SceneID::jingleBells || s == SceneID::stockings || s == SceneID::santaHats);
        EXPECT_EQ(t.topThird, s == SceneID::bubbleHearts || s == SceneID::fallingHearts ||
                                  s == SceneID::cupidArrow);
    }
}

// Each pending scene must report not built and draw through notBuilt; colorfulThrow must count as
// built. The list is printed and its size recorded as a test property.
TEST(SceneRegistry, NotBuiltScenesAreReportedAsSuch) {
    const std::vector<SceneID> pending = SceneRegistry::notBuiltScenes();
    for (SceneID s : pending) {
        EXPECT_FALSE(SceneRegistry::isBuilt(s));
        EXPECT_EQ(SceneRegistry::row(s).draw, &notBuilt);
    }
    EXPECT_TRUE(SceneRegistry::isBuilt(SceneID::colorfulThrow));
    std::string names;
    for (SceneID s : pending)
        names += "\n  " + rawValue(s).toStdString();
    RecordProperty("notBuilt", int(pending.size()));
    std::cout << pending.size() << " scenes not built yet:" << names << '\n';
}

// The colorfulThrow cases agree with min(w / 960, h / 550): 1920×1100 gives 2 and 960×1100 gives
// 1. A zero or negative side gives 0. The three unscaled scenes give 1 at any positive size, even
// 3840×2160.
TEST(Dispatch, CanvasScale) {
    struct Case {
        SceneID scene;
        double w, h, k;
    } cases[] = {
        {SceneID::colorfulThrow, 1920, 1100, 2}, {SceneID::colorfulThrow, 960, 1100, 1},
        {SceneID::colorfulThrow, 0, 1080, 0},    {SceneID::colorfulThrow, 1920, -1, 0},
        {SceneID::jingleBells, 3840, 2160, 1},   {SceneID::stockings, 3840, 2160, 1},
        {SceneID::santaHats, 480, 275, 1},       {SceneID::jingleBells, 0, 2160, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(SceneRegistry::canvasScale(c.scene, c.w, c.h), c.k)
            << rawValue(c.scene).toStdString() << ' ' << c.w << 'x' << c.h;
}

// Builds a colorfulThrow artwork t seconds in, with sample revenue.
Artwork throwAt(double t) {
    Artwork a;
    a.scene = SceneID::colorfulThrow;
    a.elapsed = t;
    a.revenue = RevenueAmount::sample();
    return a;
}

// A zero or negative canvas side must record no operation at all.
TEST(Dispatch, ZeroSizedCanvasDrawsNothing) {
    for (QSizeF size : {QSizeF(0, 1080), QSizeF(1920, 0), QSizeF(-5, 100)}) {
        RecordingSurface rec;
        SceneRegistry::paint(rec.surface(), size, throwAt(2));
        EXPECT_TRUE(rec.ops.empty());
    }
}

TEST(Dispatch, FitsTheDesignSpaceAndLeavesTheCallersSurfaceAlone) {
    RecordingSurface rec(QSize(1920, 1100));
    Surface root = rec.surface();
    SceneRegistry::paint(root, QSizeF(1920, 1100), throwAt(2));
    // Requiring many fills keeps the checks below from passing on an empty recording.
    ASSERT_GT(rec.count(RecordingSurface::Kind::fill), 50);
    // paint must hand the surface back with its transform as it was, which here is the identity.
    EXPECT_TRUE(root.transform().isIdentity());
    for (const auto& op : rec.ops) {
        // Pieces are at most 36 design points (72 pixels at scale 2) and within the margin.
        EXPECT_LE(op.deviceBounds.width(), 2 * 36 * 1.9);
        EXPECT_GT(op.deviceBounds.bottom(), -2 * 40 - 80);
        EXPECT_LT(op.deviceBounds.top(), 1100 + 2 * 40 + 80);
    }
}

} // namespace
