#include "render/LottiePlayer.h"
#include "render/RecordingSurface.h"
#include "services/Resources.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <deque>

using namespace jubrix;

namespace {

// --- coordinator
// ----------------------------------------------------------------------------------

// Records render requests; the test completes them when it chooses.
struct FakeRenderer {
    std::vector<ClipState> requests;
    std::deque<ClipCoordinator::Done> pending;

    ClipCoordinator::Render render() {
        return [this](const ClipState& state, ClipCoordinator::Done done) {
            requests.push_back(state);
            pending.push_back(std::move(done));
        };
    }
    void complete(bool ok = true) {
        ASSERT_FALSE(pending.empty());
        auto done = std::move(pending.front());
        pending.pop_front();
        done(ok);
    }
};

const QSize view(400, 300);

TEST(ClipCoordinator, WaitsForTheClipThenSendsTheLatestState) {
    FakeRenderer fake;
    ClipCoordinator c(fake.render());
    {
        ClipCoordinator early(fake.render());
        early.setReady();
        EXPECT_TRUE(fake.requests.empty()) << "no view state yet";
    }
    c.update({0.1, 0, view});
    c.update({0.2, 0.05, view});
    EXPECT_TRUE(fake.requests.empty()) << "not ready yet";
    c.setReady();
    ASSERT_EQ(fake.requests.size(), 1u);
    EXPECT_EQ(fake.requests[0], (ClipState{0.2, 0.05, view}));
    EXPECT_TRUE(c.sending());
}

TEST(ClipCoordinator, UnchangedStateIsNotRenderedAgain) {
    FakeRenderer fake;
    ClipCoordinator c(fake.render());
    c.setReady();
    c.update({1.5, 0.1, view});
    fake.complete();
    EXPECT_EQ(c.displayed(), (ClipState{1.5, 0.1, view}));
    c.update({1.5, 0.1, view});
    c.update({1.5, 0.1, view});
    EXPECT_EQ(fake.requests.size(), 1u);
    // Any one field changing is a new state.
    const ClipState changes[] = {{1.5, 0.2, view}, {1.6, 0.2, view}, {1.6, 0.2, QSize(800, 600)}};
    for (const ClipState& s : changes) {
        c.update(s);
        ASSERT_EQ(fake.requests.back(), s);
        fake.complete();
    }
    EXPECT_EQ(fake.requests.size(), 4u);
}

TEST(ClipCoordinator, OneRenderInFlightAndTheNewestFollows) {
    FakeRenderer fake;
    ClipCoordinator c(fake.render());
    c.setReady();
    c.update({1.0, 0, view});
    c.update({1.1, 0, view});
    c.update({1.2, 0.3, view});
    ASSERT_EQ(fake.requests.size(), 1u) << "nothing is sent while a render is in flight";
    fake.complete();
    ASSERT_EQ(fake.requests.size(), 2u) << "exactly one follow-up";
    EXPECT_EQ(fake.requests[1], (ClipState{1.2, 0.3, view}));
    EXPECT_EQ(c.displayed(), (ClipState{1.0, 0, view})) << "the values that were sent";
    fake.complete();
    EXPECT_EQ(fake.requests.size(), 2u);
    EXPECT_FALSE(c.sending());
}

TEST(ClipCoordinator, FailedRenderIsRetriedOnTheNextUpdate) {
    FakeRenderer fake;
    ClipCoordinator c(fake.render());
    c.setReady();
    c.update({2.0, 0, view});
    fake.complete(false);
    EXPECT_FALSE(c.displayed());
    EXPECT_FALSE(c.sending());
    EXPECT_EQ(fake.requests.size(), 1u) << "no immediate retry";
    c.update({2.0, 0, view});
    ASSERT_EQ(fake.requests.size(), 2u);
    EXPECT_EQ(fake.requests[1], (ClipState{2.0, 0, view}));
}

TEST(ClipCoordinator, CompletionAfterTheCoordinatorIsGoneIsHarmless) {
    FakeRenderer fake;
    {
        ClipCoordinator c(fake.render());
        c.setReady();
        c.update({3.0, 0, view});
    }
    fake.complete();
    EXPECT_EQ(fake.requests.size(), 1u);
}

TEST(ClipCoordinator, SynchronousRendererSettlesWithoutLooping) {
    int calls = 0;
    ClipCoordinator c([&](const ClipState&, ClipCoordinator::Done done) {
        ++calls;
        done(true);
    });
    c.setReady();
    c.update({0.5, 0, view});
    c.update({0.5, 0, view});
    EXPECT_EQ(calls, 1);
}

TEST(LottieClips, RawValuesAndLooks) {
    struct Case {
        LottieClip clip;
        const char* raw;
        bool disco;
    };
    const Case cases[] = {{LottieClip::sleigh, "sleigh-santa", false},
                          {LottieClip::orangeCat, "orange-cat", false},
                          {LottieClip::tuxedoCat, "tuxedo-cat", false},
                          {LottieClip::hangingSanta, "hanging-santa", true}};
    for (const Case& c : cases) {
        EXPECT_EQ(rawValue(c.clip), QString::fromLatin1(c.raw));
        EXPECT_EQ(lottieClipFromRawValue(QString::fromLatin1(c.raw)), c.clip);
        EXPECT_EQ(discoLook(c.clip), c.disco);
    }
    EXPECT_FALSE(lottieClipFromRawValue(u"Sleigh-Santa"));
    EXPECT_FALSE(lottieClipFromRawValue(u""));
}

// --- rlottie rendering on a fixture clip
// ------------------------------------------------------------

// 100 x 50, 30 fps, 60 frames: a 16-unit red square slides from x = 10 to x = 90.
const char* slidingSquare = R"({"v":"5.7.0","fr":30,"ip":0,"op":60,"w":100,"h":50,"layers":[
{"ty":4,"ind":1,"ip":0,"op":60,"st":0,"sr":1,"ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},
"p":{"a":1,"k":[{"t":0,"s":[10,25,0],"i":{"x":[1],"y":[1]},"o":{"x":[0],"y":[0]}},
{"t":60,"s":[90,25,0]}]},"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}},
"shapes":[{"ty":"rc","d":1,"p":{"a":0,"k":[0,0]},"s":{"a":0,"k":[16,16]},"r":{"a":0,"k":0}},
{"ty":"fl","c":{"a":0,"k":[1,0,0,1]},"o":{"a":0,"k":100},"r":1}]}]})";

class ClipFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Lottie")));
        Resources::setRoot(dir.path());
    }
    void TearDown() override { Resources::setRoot({}); }
    void write(LottieClip clip, const QByteArray& json) {
        QFile f(dir.path() + "/Lottie/" + rawValue(clip) + ".json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
    }
    QTemporaryDir dir;
};

// Mean x of the red pixels, or -1 when there are none.
double redCentroid(const QImage& img) {
    double sum = 0;
    int count = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (qAlpha(p) > 200 && qRed(p) > 200 && qGreen(p) < 60) {
                sum += x;
                ++count;
            }
        }
    return count ? sum / count : -1;
}

TEST_F(ClipFixture, LoadsTimesAndPlacesTheClip) {
    write(LottieClip::orangeCat, slidingSquare);
    const auto clip = ClipAnimation::load(LottieClip::orangeCat);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->naturalSize(), QSize(100, 50));
    EXPECT_DOUBLE_EQ(clip->frameRate(), 30);
    EXPECT_EQ(clip->totalFrames(), 60);
    struct Time {
        double seconds;
        int frame;
    };
    for (const Time& t : {Time{0, 0}, Time{1, 30}, Time{1.999, 59}, Time{2.5, 15}, Time{-1, 0}})
        EXPECT_EQ(clip->frameAt(t.seconds), t.frame) << t.seconds;

    struct Place {
        double headroom;
        QSize pixels;
        QRect rect;
    };
    const Place places[] = {
        {0, {200, 200}, {0, 50, 200, 100}},
        {0.2, {200, 200}, {0, 70, 200, 100}},
        {0.5, {400, 200}, {100, 100, 200, 100}},
        {1, {200, 200}, {}},
        {0, {0, 200}, {}},
    };
    for (const Place& p : places)
        EXPECT_EQ(clip->placement(p.headroom, p.pixels), p.rect) << p.headroom;
}

TEST_F(ClipFixture, RendersFramesThatMoveWithTime) {
    write(LottieClip::tuxedoCat, slidingSquare);
    const auto clip = ClipAnimation::load(LottieClip::tuxedoCat);
    ASSERT_TRUE(clip);
    const ClipFrame start = clip->render({0, 0.25, {200, 160}}, false);
    const ClipFrame middle = clip->render({1, 0.25, {200, 160}}, false);
    ASSERT_FALSE(start.image.isNull());
    ASSERT_FALSE(middle.image.isNull());
    EXPECT_GE(start.rect.top(), 40) << "the headroom stays free";
    EXPECT_EQ(start.image.size(), start.rect.size());
    const double x0 = redCentroid(start.image), x1 = redCentroid(middle.image);
    ASSERT_GT(x0, 0);
    ASSERT_GT(x1, 0);
    // 200 / 100 = 2 pixels per unit: x = 10 -> 20 px, x = 50 -> 100 px.
    EXPECT_NEAR(x0, 20, 3);
    EXPECT_NEAR(x1, 100, 3);
    // Corners are transparent.
    EXPECT_EQ(qAlpha(middle.image.pixel(0, 0)), 0);
}

TEST_F(ClipFixture, MissingOrBrokenClipsRenderNothing) {
    EXPECT_EQ(ClipAnimation::load(LottieClip::sleigh), nullptr);
    write(LottieClip::sleigh, "{\"v\":\"5.7.0\", broken");
    EXPECT_EQ(ClipAnimation::load(LottieClip::sleigh), nullptr);
    LottiePlayer player(LottieClip::sleigh);
    EXPECT_FALSE(player.renderNow(1, 0, {100, 100}));
    RecordingSurface recorder;
    player.draw(recorder.surface(), QRectF(0, 0, 100, 100));
    EXPECT_TRUE(recorder.ops.empty());
}

TEST(DiscoLight, ColoursOnlyTheCharacter) {
    QImage img(60, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(0);
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 50; ++x)
            img.setPixel(x, y, qPremultiply(qRgba(120, 120, 120, x < 30 ? 255 : 128)));
    const QImage before = img.copy();
    applyDiscoLight(img, 1.3);
    int changed = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            const QRgb a = before.pixel(x, y), b = img.pixel(x, y);
            ASSERT_EQ(qAlpha(a), qAlpha(b));
            if (qAlpha(a) == 0) {
                ASSERT_EQ(b, 0u);
            }
            ASSERT_LE(qRed(b), qAlpha(b));
            ASSERT_LE(qGreen(b), qAlpha(b));
            ASSERT_LE(qBlue(b), qAlpha(b));
            changed += a != b;
        }
    EXPECT_GT(changed, 20 * 40 / 2);
    // The light moves with time.
    QImage later = before.copy();
    applyDiscoLight(later, 2.3);
    EXPECT_NE(later, img);
}

TEST_F(ClipFixture, HangingSantaGetsTheDiscoLook) {
    write(LottieClip::hangingSanta, slidingSquare);
    write(LottieClip::orangeCat, slidingSquare);
    LottiePlayer disco(LottieClip::hangingSanta), plain(LottieClip::orangeCat);
    ASSERT_TRUE(disco.renderNow(0.5, 0, {100, 50}));
    ASSERT_TRUE(plain.renderNow(0.5, 0, {100, 50}));
    const QImage d = disco.latestFrame()->image, p = plain.latestFrame()->image;
    EXPECT_GT(redCentroid(p), 0);
    EXPECT_NE(d, p);
}

TEST_F(ClipFixture, DrawsTheLatestFrameIntoTheViewRect) {
    write(LottieClip::orangeCat, slidingSquare);
    LottiePlayer player(LottieClip::orangeCat);
    ASSERT_TRUE(player.renderNow(0.2, 0.5, {200, 200}));
    RecordingSurface recorder;
    SurfaceEnvironment env;
    player.draw(recorder.surface(&env), QRectF(10, 20, 100, 100));
    ASSERT_EQ(recorder.count(RecordingSurface::Kind::image), 1);
    // Half the 200 x 200 view is headroom: the 2:1 clip fills the lower half, drawn at half
    // scale from (10, 20).
    EXPECT_EQ(player.latestFrame()->rect, QRect(0, 100, 200, 100));
    const QRectF bounds = recorder.ops[0].deviceBounds;
    EXPECT_NEAR(bounds.left(), 10, 1e-9);
    EXPECT_NEAR(bounds.top(), 20 + 50, 1e-9);
    EXPECT_NEAR(bounds.width(), 100, 1e-9);
    EXPECT_NEAR(bounds.height(), 50, 1e-9);
}

TEST_F(ClipFixture, WorkerRendersTheNewestStateAfterLoading) {
    write(LottieClip::orangeCat, slidingSquare);
    int argc = 1;
    char name[] = "test_clips";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    LottiePlayer player(LottieClip::orangeCat);
    player.update(0.1, 0, {100, 50});
    player.update(1.0, 0, {100, 50});
    QElapsedTimer timer;
    timer.start();
    while (!player.latestFrame() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(player.latestFrame()) << "the worker delivers a frame";
    EXPECT_DOUBLE_EQ(player.latestFrame()->state.elapsed, 1.0);
    EXPECT_NEAR(redCentroid(player.latestFrame()->image), 50, 3);
    EXPECT_EQ(player.coordinator().displayed(), (ClipState{1.0, 0, {100, 50}}));
    // The same state again asks for nothing.
    player.update(1.0, 0, {100, 50});
    EXPECT_FALSE(player.coordinator().sending());
}

} // namespace
