// The festival, lantern and heart scenes against a resources tree that holds none of their
// images: each image is left out, everything drawn by hand still draws, nothing crashes, and
// Hanami draws its own branch in place of the missing one.

#include "render/RecordingSurface.h"
#include "render/SceneLayout.h"
#include "scenes/FestivalHangings.h"
#include "scenes/PlaybackView.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace jubrix;

namespace {

bool hasInk(const QImage& img) {
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(row[x]) != 0)
                return true;
    }
    return false;
}

TEST(FestivalScenesWithoutArt, DrawWhatNeedsNoImage) {
    struct Case {
        SceneID scene;
        bool drawsByHand; // cords, garlands, glows or shapes
    } cases[] = {
        {SceneID::stockings, true},       {SceneID::santaHats, true},
        {SceneID::jingleBells, true},     {SceneID::eidLanterns, true},
        {SceneID::eidMoon, true},         {SceneID::eidStars, true},
        {SceneID::hanami, true},          {SceneID::dragon, true},
        {SceneID::silkGlobes, true},      {SceneID::palaceLanterns, true},
        {SceneID::pleatedLanterns, true}, {SceneID::ivoryLanterns, true},
        {SceneID::bubbleHearts, false},   {SceneID::fallingHearts, true},
        {SceneID::cupidArrow, true},      {SceneID::petals, true},
    };
    for (const Case& c : cases) {
        Playback run;
        run.scene = c.scene;
        run.start = QDateTime(QDate(2026, 2, 14), QTime(9, 0), Qt::UTC);
        PlaybackView view;
        for (double t : {1.2, 4.2, 19.9}) {
            QImage img(QSize(480, 276), QImage::Format_ARGB32_Premultiplied);
            view.render(run.frameAt(t), img);
            EXPECT_EQ(hasInk(img), c.drawsByHand) << rawValue(c.scene).toStdString() << " at " << t;
        }
    }
}

TEST(FestivalScenesWithoutArt, HanamiDrawsItsOwnBranch) {
    RecordingSurface rec;
    FestivalHangings art;
    art.t = 3;
    art.blossoms(rec.surface());
    int bough = 0, twigs = 0;
    for (const auto& op : rec.ops) {
        if (op.kind == RecordingSurface::Kind::stroke && op.lineWidth == 6)
            ++bough;
        if (op.kind == RecordingSurface::Kind::stroke && op.lineWidth == 1.7)
            ++twigs;
    }
    EXPECT_EQ(bough, 1);
    EXPECT_EQ(twigs, 18);
    // Five petals and a centre on every twig, then the 56 drifting petals with their glows.
    EXPECT_EQ(rec.count(RecordingSurface::Kind::fill), 18 * 6 + 56 + 7);
    EXPECT_EQ(rec.count(RecordingSurface::Kind::image), 0);
}

} // namespace
