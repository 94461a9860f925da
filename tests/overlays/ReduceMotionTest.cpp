#include "platform/DesktopReduceMotion.h"

#include <gtest/gtest.h>

using jubrix::reduceMotionFrom;

TEST(ReduceMotion, TheFirstSourceThatKnowsDecides) {
    struct Case {
        std::optional<bool> portal, gnomeAnimations;
        std::optional<double> kdeFactor;
        bool reduced;
    };
    const Case cases[] = {
        {{}, {}, {}, false},        // nothing says anything
        {true, {}, {}, true},       // the portal's own setting
        {false, false, 0.0, false}, // ... wins over GNOME and KDE
        {{}, false, {}, true},      // animations off in GNOME
        {{}, true, 0.0, false},     // ... wins over KDE
        {{}, {}, 0.0, true},        // KDE's factor of 0
        {{}, {}, 0.5, false},       // slower animations are still animations
    };
    for (const Case& c : cases)
        EXPECT_EQ(reduceMotionFrom(c.portal, c.gnomeAnimations, c.kdeFactor), c.reduced)
            << c.portal.value_or(-1) << ' ' << c.gnomeAnimations.value_or(-1) << ' '
            << c.kdeFactor.value_or(-1);
}
