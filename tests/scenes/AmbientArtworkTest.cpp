// Ambient scenes when none of their art ships (the small tree of this program has none of it):
// each image is left out, the procedural layers still draw, nothing crashes.

#include "render/RecordingSurface.h"
#include "scenes/SceneRegistry.h"

#include <gtest/gtest.h>

using namespace jubrix;

namespace {

TEST(AmbientWithoutArt, ImagesAreLeftOutAndTheRestDraws) {
    struct Case {
        SceneID scene;
        bool drawsWithoutArt; // has layers of its own besides images
    };
    const Case cases[] = {
        {SceneID::newYear, true},  {SceneID::holi, true},   {SceneID::rain, true},
        {SceneID::storm, true},    {SceneID::congo, true},  {SceneID::westernGhats, true},
        {SceneID::batRoost, true}, {SceneID::leaves, true}, {SceneID::amazon, false},
        {SceneID::borneo, false},  {SceneID::sloth, false}, {SceneID::forest, false},
    };
    for (const Case& c : cases) {
        RecordingSurface recorder;
        SurfaceEnvironment env;
        Artwork artwork;
        artwork.scene = c.scene;
        artwork.elapsed = 2.3;
        SceneRegistry::paint(recorder.surface(&env), QSizeF(960, 550), artwork);
        // Fireworks and Holi draw their glows from generated images; nobody else has images
        // without art.
        if (c.scene != SceneID::newYear && c.scene != SceneID::holi)
            EXPECT_EQ(recorder.count(RecordingSurface::Kind::image), 0)
                << rawValue(c.scene).toStdString();
        EXPECT_EQ(!recorder.ops.empty(), c.drawsWithoutArt) << rawValue(c.scene).toStdString();
    }
}

} // namespace
