/*
 * Checks DockSnowPermission, the panel state that decides whether the precise Dock snow row shows,
 * its title and button label, and the directions shown after a press. Window-list access comes
 * from a callback that Panel answers from its mutable access field, so tests can change the
 * desktop's state between calls. A "requestedDockAccessibility" flag in the settings store carries
 * an earlier press across instances. Access is read when the panel is built, pressed or refreshed,
 * not on every query.
 */
#include "decorations/DockSnowPermission.h"
#include "support/Doubles.h"

#include <gtest/gtest.h>

namespace jubrix {
namespace {

struct Panel {
    testing::MemorySettingsStore settings;
    WindowListAccess access = WindowListAccess::noX11;
    DockSnowPermission make(bool inSettings) {
        // The lambda captures this, so the Panel must outlive the permission it makes, and any
        // later change to access is seen at the next read.
        return DockSnowPermission(settings, inSettings, [this] { return access; });
    }
};

struct StateCase {
    const char* name;
    WindowListAccess access;
    bool requested;
    bool inSettings;
    bool visible;
    const char* title;
    std::optional<QString> button;
};

class States : public ::testing::TestWithParam<StateCase> {};

TEST_P(States, TitleButtonAndVisibility) {
    Panel p;
    p.access = GetParam().access;
    if (GetParam().requested)
        p.settings.setValue("requestedDockAccessibility", true);
    const DockSnowPermission panel = p.make(GetParam().inSettings);
    EXPECT_EQ(panel.visible(), GetParam().visible);
    EXPECT_EQ(panel.title(), QString::fromUtf8(GetParam().title));
    EXPECT_EQ(panel.buttonLabel(), GetParam().button);
    // No state has directions before a press.
    EXPECT_FALSE(panel.directions());
}

const QString setUp = QStringLiteral("Set up precise Dock snow…");
const QString again = QStringLiteral("Check again");

// Readable access hides the row outside settings and shows it as on, without a button, inside
// them; otherwise only the remembered request picks the button label.
INSTANTIATE_TEST_SUITE_P(
    Cases, States,
    ::testing::Values(StateCase{"readableHidesOutsideSettings", WindowListAccess::readable, false,
                                false, false, "Precise Dock snow is on", std::nullopt},
                      StateCase{"readableInSettings", WindowListAccess::readable, true, true, true,
                                "Precise Dock snow is on", std::nullopt},
                      StateCase{"firstTime", WindowListAccess::noX11, false, false, true,
                                "Precise Dock snow", setUp},
                      StateCase{"askedBefore", WindowListAccess::noWindowManager, true, false, true,
                                "Precise Dock snow", again}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DockSnowPermission, APressRemembersTheRequestAndSaysWhatIsMissing) {
    Panel p;
    DockSnowPermission panel = p.make(false);
    // press stores the flag and reads access again to choose directions; noX11 names the X11
    // session.
    panel.press();
    EXPECT_EQ(p.settings.boolValue("requestedDockAccessibility"), true);
    EXPECT_EQ(panel.buttonLabel(), again);
    ASSERT_TRUE(panel.directions());
    EXPECT_TRUE(panel.directions()->contains("X11 session"));

    // A fresh instance takes its label from the stored flag but starts with no directions.
    DockSnowPermission later = p.make(false); // a new launch
    EXPECT_EQ(later.buttonLabel(), again);
    EXPECT_FALSE(later.directions());

    p.access = WindowListAccess::noWindowManager;
    // Pressing reads access anew, so the directions follow the current reason.
    later.press();
    ASSERT_TRUE(later.directions());
    EXPECT_TRUE(later.directions()->contains("window manager"));
}

TEST(DockSnowPermission, BecomingReadableIsSeenOnRefresh) {
    Panel p;
    DockSnowPermission panel = p.make(false);
    panel.press();
    p.access = WindowListAccess::readable;
    // visible() reports the state found at the last read.
    EXPECT_TRUE(panel.visible()) << "nothing changes until the panel looks again";
    panel.refresh();
    EXPECT_FALSE(panel.visible());
    EXPECT_FALSE(panel.directions());
    p.access = WindowListAccess::noWindowManager; // the window manager went away
    // Losing access again brings the row back, and the stored flag still gives the "Check again"
    // label.
    panel.refresh();
    EXPECT_TRUE(panel.visible());
    EXPECT_EQ(panel.buttonLabel(), again);
}

TEST(DockSnowPermission, ADamagedFlagCountsAsNotRequested) {
    Panel p;
    // A stored value that is not a boolean reads as false.
    p.settings.setValue("requestedDockAccessibility", QStringLiteral("maybe"));
    EXPECT_EQ(p.make(false).buttonLabel(), setUp);
}

} // namespace
} // namespace jubrix
