/*
 * Checks the sound a run schedules: which clips are made, when each starts relative to the run's
 * start on the device clock, and their volume, pan, rate and loop count. It also checks how music
 * fades, mutes and stops. SoundRun builds a Desktop over DesktopFixture's doubles and records the
 * device time at play, so startOf gives offsets into the run. Its one() returns a player only when
 * exactly one of that name was made. Tests move the fixture's manual clock across scheduled fades
 * and stops, checking 1 ms before and 1 ms after each boundary.
 */
#include "support/Doubles.h"

#include <gtest/gtest.h>

using namespace jubrix;
using namespace jubrix::testing;

namespace {

// A controller with every clip available; start times are read relative to the run's start on
// the device clock.
struct SoundRun : DesktopFixture {
    // Built from services() after the DesktopFixture base exists, so the Desktop sees the
    // fixture's doubles.
    Desktop desktop{services()};
    double deviceStart = 0;

    // Every clip is available before any play. The audience clip defaults to 3 s, and the applause
    // test passes 4.
    explicit SoundRun(double audienceSeconds = 3) { addAllClips(30, audienceSeconds); }

    // Records the device time just before play, so every start offset is measured from the
    // request.
    void play(SceneID scene, std::optional<double> duration, MilestoneCaption caption = {}) {
        deviceStart = audio.deviceNow();
        desktop.play(scene, duration, {}, RevenueAmount::sample(), caption);
    }
    // Returns null when the clip was made zero times or several times, so a duplicate fails an
    // ASSERT_TRUE instead of being hidden.
    std::shared_ptr<PlayerLog> one(const char* name) const {
        const auto made = audio.made(QString::fromUtf8(name));
        return made.size() == 1 ? made[0] : nullptr;
    }
    // -1 marks a player that is missing or never started; it is never a real offset.
    double startOf(const std::shared_ptr<PlayerLog>& p) const {
        return p && p->startedAt ? *p->startedAt - deviceStart : -1;
    }
};

} // namespace

TEST(RunSound, RevenueMilestoneTimingScalesWithTheRun) {
    struct Case {
        double length, impact, accent, applause, fadeFrom;
    };
    // Doubling the length from 8 to 16 doubles the impact (4.45 to 8.9) and the accent (5.75 to
    // 11.5). Applause stays 0.35 s after the impact, and the fade stays 0.45 s before the end
    // (7.55 and 15.55).
    for (const Case k : {Case{8, 4.45, 5.75, 4.80, 7.55}, Case{16, 8.9, 11.5, 9.25, 15.55}}) {
        SoundRun r;
        r.play(SceneID::revenue, k.length);
        EXPECT_NEAR(r.startOf(r.one("revenue-ground-impact")), k.impact, 1e-9);
        EXPECT_EQ(r.one("revenue-ground-impact")->volume, 0.9);
        EXPECT_NEAR(r.startOf(r.one("revenue-kaching")), k.accent, 1e-9);
        EXPECT_EQ(r.one("revenue-kaching")->volume, 0.52);
        EXPECT_NEAR(r.startOf(r.one("milestone-applause")), k.applause, 1e-9);
        EXPECT_EQ(r.one("milestone-applause")->volume, 0.75);

        const auto music = r.one("Revenue milestone");
        ASSERT_TRUE(music);
        EXPECT_EQ(music->extension, "m4a");
        EXPECT_EQ(music->folder, "Sound");
        EXPECT_EQ(music->loops, -1);
        EXPECT_NEAR(r.startOf(music), 0, 1e-9);
        // Each volume call is a target level and a ramp time. The music ramps up to 0.65 over 0.08
        // s.
        EXPECT_EQ(music->volumeCalls.back(), std::make_pair(0.65, 0.08));
        // 1 ms before the fade the level is still 0.65; 1 ms after it, the music ramps to 0 over
        // 0.45 s.
        r.time.advance(k.fadeFrom - 0.001);
        EXPECT_EQ(music->volumeCalls.back().first, 0.65);
        r.time.advance(0.002);
        EXPECT_EQ(music->volumeCalls.back(), std::make_pair(0.0, 0.45));
    }
}

TEST(RunSound, WinnerHitsArePannedAndTheMusicPlaysOnce) {
    SoundRun r;
    MilestoneCaption caption;
    caption.winnerRevealSeconds = 2;
    r.play(SceneID::winner, 7, caption);
    const auto hits = r.audio.made("winner-drum-hit");
    ASSERT_EQ(hits.size(), 4u);
    // Four hits 0.36 s apart, with the pan alternating left and right.
    const double beats[] = {0.68, 1.04, 1.4, 1.76};
    const double volumes[] = {0.64, 0.54, 0.72, 0.9};
    const double pans[] = {-0.12, 0.12, -0.12, 0.12};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(r.startOf(hits[i]), beats[i], 1e-9) << i;
        EXPECT_EQ(hits[i]->volume, volumes[i]) << i;
        EXPECT_EQ(hits[i]->pan, pans[i]) << i;
        EXPECT_EQ(hits[i]->folder, "") << "the drum hit sits at the top of the resources";
    }
    // The reveal is 2 s and min(7 - 1, 2) = 2, so the applause starts at 2 s.
    EXPECT_NEAR(r.startOf(r.one("milestone-applause")), 2.0, 1e-9);
    const auto music = r.one("Winner announcement");
    ASSERT_TRUE(music);
    EXPECT_EQ(music->extension, "mp3");
    EXPECT_EQ(music->loops, 0);
    EXPECT_EQ(music->volumeCalls.back().first, 0.65);
}

TEST(RunSound, HitsAreAllOrNone) {
    {
        SoundRun r;
        r.audio.addUnplayableClip("winner-drum-hit", "wav", "");
        r.play(SceneID::winner, 7);
        EXPECT_TRUE(r.desktop.sound().drumHits().empty());
        EXPECT_EQ(r.desktop.active(), SceneID::winner); // the run goes on without them
    }
    {
        DesktopFixture f; // no clips at all: a silent run
        Desktop desktop(f.services());
        desktop.play(SceneID::winner, 7, {}, RevenueAmount::sample(), {});
        EXPECT_EQ(desktop.active(), SceneID::winner);
        EXPECT_TRUE(desktop.sound().drumHits().empty());
        EXPECT_EQ(desktop.sound().soundtrack(), nullptr);
    }
}

TEST(RunSound, ApplauseIsSpedUpToFitOrDropped) {
    // Winner: delay = min(length - 1, reveal), so remaining = length - delay.
    struct Case {
        double length;
        std::int64_t reveal;
        bool plays;
        double rate;
    };
    const Case cases[] = {
        {6.5, 5, false, 0},      // 1.5 s left for a 4 s clip: not even half fits
        {7.0, 4, true, 4.0 / 3}, // 3 s left: sped up
        {7.0, 1, true, 1.0},     // plenty of time: never slowed down
    };
    for (const Case& k : cases) {
        // The applause clip is 4 s long here, which is the length the cases compare against.
        SoundRun r(4.0);
        MilestoneCaption caption;
        caption.winnerRevealSeconds = k.reveal;
        r.play(SceneID::winner, k.length, caption);
        const auto applause = r.one("milestone-applause");
        ASSERT_TRUE(applause); // loaded in every case
        // The applause is loaded in every case, but it is played, and exposed as the audience
        // sound, only when it fits.
        EXPECT_EQ(r.desktop.sound().audience() != nullptr, k.plays) << k.length;
        EXPECT_EQ(applause->startedAt.has_value(), k.plays);
        if (k.plays) {
            EXPECT_TRUE(applause->rateEnabled);
            EXPECT_NEAR(applause->rate, k.rate, 1e-12);
        }
    }
}

TEST(RunSound, MutingAndUnmutingDuringARun) {
    SoundRun r;
    r.play(SceneID::revenue, 8);
    r.time.advance(2);
    r.desktop.setSoundMuted(true);
    EXPECT_EQ(r.settings.boolValue("animationSoundMuted"), true);
    // Muting ramps every player straight to 0 and stores the setting.
    for (const auto& p : r.audio.players)
        EXPECT_EQ(p->volumeCalls.back(), std::make_pair(0.0, 0.0)) << p->name.toStdString();

    // Unmuting puts the music back on its 0.08 s ramp to 0.65; effects keep their base volumes.
    r.desktop.setSoundMuted(false);
    const auto music = r.one("Revenue milestone");
    EXPECT_EQ(music->volumeCalls.back(), std::make_pair(0.65, 0.08));
    EXPECT_EQ(r.one("milestone-applause")->volume, 0.75);
    EXPECT_EQ(r.one("revenue-ground-impact")->volume, 0.9);

    // Inside the final 0.45 s the music resumes at its proportional level and fades by the end.
    r.desktop.setSoundMuted(true);
    r.time.advance(5.7); // 0.3 s remain
    r.desktop.setSoundMuted(false);
    const auto& calls = music->volumeCalls;
    ASSERT_GE(calls.size(), 2u);
    // At 2 + 5.7 = 7.7 s of 8, the level jumps without a ramp to 0.65 * 0.3 / 0.45 ≈ 0.433, then
    // ramps to 0 over the remaining 0.3 s.
    EXPECT_NEAR(calls[calls.size() - 2].first, 0.65 * 0.3 / 0.45, 1e-9);
    EXPECT_EQ(calls[calls.size() - 2].second, 0.0);
    EXPECT_EQ(calls.back().first, 0.0);
    EXPECT_NEAR(calls.back().second, 0.3, 1e-9);
}

TEST(RunSound, MutedRunStartsSilent) {
    SoundRun r;
    r.desktop.setSoundMuted(true);
    r.play(SceneID::promotion, 7);
    for (const auto& p : r.audio.players)
        EXPECT_EQ(p->volume, 0.0) << p->name.toStdString();
    // The burst at 5.75 s of an 8 s run scales to a 7 s run: 7 * 5.75 / 8 ≈ 5.03 s.
    EXPECT_NEAR(r.startOf(r.one("pile-burst")), 7 * 5.75 / 8, 1e-9);
}

TEST(RunSound, FillingLoopWindowAndStop) {
    struct Case {
        SceneID scene;
        double length;
        double from, to;
    };
    // u3 maps times on a 5.72 s reference onto a 3 s fill. For example 4.59 * u3 ≈ 2.41 s.
    const double u3 = 3 / 5.72;
    const Case cases[] = {
        {SceneID::likeButtons, 1, 0, 4.59 * u3}, // fill length is at least 3 s
        {SceneID::popcornPremiere, 3, 0.12 * u3, 5.15 * u3},
        {SceneID::treePile, 3, 0.98 * u3, 5.57 * u3},
        {SceneID::foilBalloons, 3, 0, 5.01 * u3},
        {SceneID::moneyMachine, 20, 0.18, 17.75}, // its window ends at 18; the burst comes first
    };
    for (const Case& k : cases) {
        SoundRun r;
        r.play(k.scene, k.length);
        const auto loop = r.one("pile-bubbles");
        ASSERT_TRUE(loop) << rawValue(k.scene).toStdString();
        EXPECT_EQ(loop->loops, -1);
        EXPECT_EQ(loop->volume, 0.4);
        EXPECT_NEAR(r.startOf(loop), k.from, 1e-9);
        // The loop must still be running 1 ms before its window ends and be stopped 1 ms after.
        r.time.advance(k.to - 0.001);
        EXPECT_FALSE(loop->stopped) << rawValue(k.scene).toStdString();
        r.time.advance(0.002);
        EXPECT_TRUE(loop->stopped) << rawValue(k.scene).toStdString();
    }
}

TEST(RunSound, ToyAccentsAndSubstitutedSoundtracks) {
    // Accent and soundtrack lookups are checked directly, without starting a run.
    EXPECT_EQ(accentFile(SceneID::clawMachine)->name, "claw-lift");
    EXPECT_EQ(accentFile(SceneID::sunglassesSmiley)->name, "smiley-shutter");
    EXPECT_EQ(accentFile(SceneID::revenue)->name, "revenue-kaching");
    EXPECT_EQ(accentFile(SceneID::anniversary)->name, "pile-burst");
    EXPECT_EQ(accentFile(SceneID::birthdayBlast), std::nullopt);
    EXPECT_EQ(accentFile(SceneID::diwali), std::nullopt);

    const std::pair<SceneID, const char*> music[] = {
        {SceneID::confettiThrow, "Promotion celebration"},
        {SceneID::colorfulThrow, "Promotion celebration"},
        {SceneID::blueFluff, "Pastel plushies"},
        {SceneID::mangoMarigoldGarland, "Hanging marigolds"},
        {SceneID::fluffyCountdown, "Flower breeze"},
        {SceneID::eidStars, "Eid moon and clouds"},
        {SceneID::sleigh, "Santa\u2019s sleigh"},
    };
    for (const auto& [scene, name] : music)
        EXPECT_EQ(soundtrackFile(scene).name, QString::fromUtf8(name));
}

TEST(RunSound, CountdownMusicPlaysOnceAndFestivalMusicLoopsQuietly) {
    SoundRun r;
    r.play(SceneID::foilCountdown, 12);
    EXPECT_EQ(r.one("New Year countdown")->loops, 0);
    EXPECT_EQ(r.one("New Year countdown")->volumeCalls.back().first, 0.48);
    // The crowd sound of a 12 s countdown starts at 8 s.
    EXPECT_NEAR(r.startOf(r.one("crowd-new-year")), 8, 1e-9);
    // A second play on the same SoundRun resets deviceStart. No length is given, so nothing is
    // scheduled.
    r.play(SceneID::diwali, {});
    EXPECT_EQ(r.one("Diwali")->loops, -1);
    EXPECT_EQ(r.one("Diwali")->volumeCalls.back(), std::make_pair(0.48, 0.08));
    EXPECT_FALSE(r.desktop.hasPendingTasks()); // no length: no fade, no end
}
