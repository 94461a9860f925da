// The lamp, garland and Día de Muertos scenes against a resources tree that holds none of their
// images and no flame strip: what needs an image is left out, the rest still draws.

#include "scenes/Flame.h"
#include "scenes/PlaybackView.h"

#include <gtest/gtest.h>

using namespace jubrix;

namespace {

bool inked(SceneID scene) {
    Playback p;
    p.scene = scene;
    p.start = QDateTime(QDate(2026, 11, 1), QTime(20, 0), Qt::UTC);
    PlaybackView view;
    QImage img(QSize(480, 275), QImage::Format_ARGB32_Premultiplied);
    view.render(p.frameAt(2.2), img);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) != 0)
                return true;
    return false;
}

TEST(WarmLightsWithoutArt, DrawnPartsRemainAndImageOnlyScenesDrawNothing) {
    ASSERT_TRUE(Flame::flameFrames().empty()) << "this tree ships no flame strip";
    struct Case {
        SceneID scene;
        bool ink; // whether anything but images is left to draw
    } cases[] = {
        {SceneID::diwali, true},         {SceneID::diwaliVibe, true},
        {SceneID::janmashtami, true},    {SceneID::mangoLeaves, true},
        {SceneID::muertos, true},        {SceneID::hanukkah, true},
        {SceneID::kandilDiyas, true}, // its Diwali fireworks are drawn, not images
        {SceneID::candleSkull, false},   {SceneID::trumpet, false},
        {SceneID::skulls, false},        {SceneID::mariachiFlowers, false},
        {SceneID::marigoldToran, false}, {SceneID::mangoMarigoldGarland, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inked(c.scene), c.ink) << rawValue(c.scene).toStdString();
}

} // namespace
