/*
 * Exercises the clip pipeline from scheduling down to pixels. ClipCoordinator is driven by a fake
 * renderer whose completions the test releases by hand, to pin down when a state is sent,
 * coalesced, retried or skipped. ClipAnimation is loaded from small Lottie JSON fixtures written
 * into a temporary resource root. It is then checked for frame timing, placement below a headroom,
 * frames cut to what they draw, a per-size frame cache with a byte budget and optional packing,
 * and rejection of broken or out-of-range files. The disco light is compared with a per-pixel
 * reference, and PlaybackView and LottiePlayer are checked both headless and under a Qt event
 * loop, including how their kept frames are reported to RenderCaches.
 */
#include "render/LottiePlayer.h"
#include "render/RecordingSurface.h"
#include "scenes/PlaybackView.h"
#include "services/RenderCaches.h"
#include "services/Resources.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <deque>
#include <numbers>

using namespace jubrix;

namespace {

// --- coordinator
// ----------------------------------------------------------------------------------

// Records render requests; the test completes them when it chooses.
struct FakeRenderer {
    // Every state passed to the renderer, in the order the coordinator sent it.
    std::vector<ClipState> requests;
    // Completion callbacks not yet called, oldest first; complete() releases them one at a time.
    std::deque<ClipCoordinator::Done> pending;

    // The returned function captures this, so the FakeRenderer must outlive every coordinator
    // built from it, as each test here arranges.
    ClipCoordinator::Render render() {
        return [this](const ClipState& state, ClipCoordinator::Done done) {
            requests.push_back(state);
            pending.push_back(std::move(done));
        };
    }
    // Takes the callback out of the queue before calling it, because a completion may make the
    // coordinator send a follow-up at once, which pushes a new callback while this one runs. The
    // ASSERT returns only from this helper.
    void complete(bool ok = true) {
        ASSERT_FALSE(pending.empty());
        auto done = std::move(pending.front());
        pending.pop_front();
        done(ok);
    }
};

// Shared view size; ClipState compares elapsed time, headroom and this size.
const QSize view(400, 300);

// Before setReady nothing is sent and updates only overwrite the pending state; setReady then
// sends the newest one. A coordinator made ready before any update sends nothing.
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
    // sending() stays true until the renderer calls back.
    EXPECT_TRUE(c.sending());
}

// A state equal to the displayed one is dropped, while a change to any one of time, headroom or
// size is sent. One first render plus three changes makes four requests.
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

// While a render is in flight, updates replace one another, and its completion sends only the
// newest, once. displayed() reports the state of the completed render, not the latest update.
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
    // The follow-up matched the newest update, so its completion leaves nothing to send.
    EXPECT_EQ(fake.requests.size(), 2u);
    EXPECT_FALSE(c.sending());
}

// A failed render displays nothing and is not retried on its own. The next update is sent even
// with an unchanged state, because that state was never displayed.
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

// The callback outlives the coordinator here; calling it after destruction must neither crash nor
// send a new request.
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

// done is called from inside the render call. The coordinator must finish handling it without
// starting another render, and the repeated state then costs no call.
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

// Raw values are the fixture file names, and lookup is exact and case-sensitive. Of these four
// clips, only the hanging Santa has the disco look.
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

// Each test gets its own temporary resource root with an empty Lottie folder, so clips exist only
// once a test writes them.
class ClipFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Lottie")));
        Resources::setRoot(dir.path());
    }
    // Clears the root before the temporary directory is deleted, so later tests do not resolve
    // clips inside a path that no longer exists.
    void TearDown() override { Resources::setRoot({}); }
    // Writes the fixture under the name ClipAnimation::load looks up for that clip, which the
    // loading tests below rely on. The ASSERT leaves only this helper, so a failed open shows up
    // later as a failed load.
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
            // Only strongly opaque, strongly red pixels count, which leaves out the square's
            // antialiased edge.
            if (qAlpha(p) > 200 && qRed(p) > 200 && qGreen(p) < 60) {
                sum += x;
                ++count;
            }
        }
    return count ? sum / count : -1;
}

// The fixture is 100 × 50 at 30 fps over 60 frames.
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
    // frameAt floors t × 30 and wraps at 60. 1.999 s gives 59.97, so frame 59; 2.5 s gives 75,
    // which wraps to 15; a negative time gives frame 0.
    for (const Time& t : {Time{0, 0}, Time{1, 30}, Time{1.999, 59}, Time{2.5, 15}, Time{-1, 0}})
        EXPECT_EQ(clip->frameAt(t.seconds), t.frame) << t.seconds;

    struct Place {
        double headroom;
        QSize pixels;
        QRect rect;
    };
    // The 2:1 clip is fitted into the area below headroom × height and centred there. For 200 ×
    // 200 with 0.2, rows 40 to 200 remain, so the 200 × 100 clip sits at 40 + (160 − 100) / 2 =
    // 70. For 400 × 200 with 0.5 the area is 400 × 100, so the clip is 200 × 100 at x = 100. No
    // height or no width gives an empty rect.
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
    // At 200 × 160 with headroom 0.25, rows 40 to 160 remain, so the 200 × 100 clip is placed at y
    // = 40 + 10 = 50.
    const ClipFrame start = clip->render({0, 0.25, {200, 160}}, false);
    const ClipFrame middle = clip->render({1, 0.25, {200, 160}}, false);
    ASSERT_FALSE(start.image.isNull());
    ASSERT_FALSE(middle.image.isNull());
    EXPECT_GE(start.rect.top(), 40) << "the headroom stays free";
    EXPECT_EQ(start.image.size(), start.rect.size());
    EXPECT_EQ(start.placed, QRect(0, 50, 200, 100));
    EXPECT_TRUE(start.placed.contains(start.rect));
    // A frame is cut to the square it draws (16 units, 32 px, give or take its antialiased edge).
    EXPECT_LE(start.rect.width(), 34);
    EXPECT_LE(start.rect.height(), 34);
    // Centroids are measured in the cut image, so adding rect.x() and subtracting placed.x() gives
    // the position within the placed clip.
    const double x0 = redCentroid(start.image) + start.rect.x() - start.placed.x();
    const double x1 = redCentroid(middle.image) + middle.rect.x() - middle.placed.x();
    ASSERT_GT(x0, 0);
    ASSERT_GT(x1, 0);
    // 200 / 100 = 2 pixels per unit: x = 10 -> 20 px, x = 50 -> 100 px.
    EXPECT_NEAR(x0, 20, 3);
    EXPECT_NEAR(x1, 100, 3);
    // The square is centred on y = 25 units, which is 50 px below the placed top at 50.
    EXPECT_NEAR(start.rect.center().y(), 50 + 50, 2);
}

// Covers a missing file and a file that is not valid JSON. A player for such a clip renders
// nothing and records no drawing operations.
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

// A number far past any clip's size or length (a fuzzed path reaching to 10^18 kept rlottie's
// rasteriser busy for minutes) marks the clip as damaged; ordinary large values still load.
TEST_F(ClipFixture, NumbersFarOutOfRangeRefuseTheClip) {
    struct Case {
        const char* size; // the square's size, replacing [16,16]
        bool loads;
    };
    for (const Case c : {Case{"[16,16]", true}, Case{"[4000000,16]", true},
                         Case{"[8133333333333333330,16]", false}, Case{"[16,-5e7]", false}}) {
        QByteArray json(slidingSquare);
        // Replaces only the rectangle's size property; the other "s" keys in the fixture hold
        // different contents and are left as they are.
        json.replace("\"s\":{\"a\":0,\"k\":[16,16]}",
                     QByteArray("\"s\":{\"a\":0,\"k\":") + c.size + "}");
        // Confirms the replacement took effect, so each case really loads its own size.
        ASSERT_TRUE(json.contains(c.size)) << c.size;
        write(LottieClip::sleigh, json);
        // The file is overwritten each time, so every load reads this case's JSON.
        EXPECT_EQ(ClipAnimation::load(LottieClip::sleigh) != nullptr, c.loads) << c.size;
    }
}

TEST(DiscoLight, ColoursOnlyTheCharacter) {
    // A 40 × 20 grey block on a transparent image, opaque on its left half and half transparent on
    // its right half.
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
            // The light changes colour only: alpha is kept, transparent pixels stay zero and every
            // channel stays within alpha, so the result is still valid premultiplied data.
            ASSERT_EQ(qAlpha(a), qAlpha(b));
            if (qAlpha(a) == 0) {
                ASSERT_EQ(b, 0u);
            }
            ASSERT_LE(qRed(b), qAlpha(b));
            ASSERT_LE(qGreen(b), qAlpha(b));
            ASSERT_LE(qBlue(b), qAlpha(b));
            changed += a != b;
        }
    // More than half of the 800 block pixels must change.
    EXPECT_GT(changed, 20 * 40 / 2);
    // The light moves with time.
    QImage later = before.copy();
    applyDiscoLight(later, 2.3);
    EXPECT_NE(later, img);
}

// The light as first written, one exponential per spot and pixel: the fast path must give the
// same picture.
QImage discoReference(QImage img, double t) {
    // Three spots circle the image a third of a turn apart and move with t. Each spot lights a
    // pixel with a Gaussian falloff of its distance, with radius 0.32 × the longer side.
    const int W = img.width(), H = img.height();
    const double colours[3][3] = {{1.0, 0.25, 0.78}, {0.2, 0.86, 1.0}, {1.0, 0.84, 0.22}};
    double sx[3], sy[3];
    for (int k = 0; k < 3; ++k) {
        const double angle = 1.7 * t + k * 2 * std::numbers::pi / 3;
        sx[k] = W * (0.5 + 0.34 * std::cos(angle));
        sy[k] = H * (0.48 + 0.3 * std::sin(1.3 * angle));
    }
    const double radius = 0.32 * std::max(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const QRgb p = img.pixel(x, y);
            const int a = qAlpha(p);
            if (a == 0)
                continue;
            double light[3] = {0, 0, 0};
            for (int k = 0; k < 3; ++k) {
                const double d2 = (x - sx[k]) * (x - sx[k]) + (y - sy[k]) * (y - sy[k]);
                const double w = std::exp(-d2 / (radius * radius));
                for (int c = 0; c < 3; ++c)
                    light[c] += colours[k][c] * w;
            }
            auto mix = [&](int c, double l) {
                // Keeps 80% of each channel and adds light scaled by alpha, clamped to alpha. For
                // a = 255, c = 100 and light 1, 80 + 114.75 rounds to 195.
                return std::clamp(int(std::lround(0.8 * c + a * 0.45 * l)), 0, a);
            };
            img.setPixel(x, y,
                         qRgba(mix(qRed(p), light[0]), mix(qGreen(p), light[1]),
                               mix(qBlue(p), light[2]), a));
        }
    return img;
}

TEST(DiscoLight, MatchesTheLightPerPixel) {
    struct Case {
        QSize size;
        double t;
    };
    for (const Case& c : {Case{{90, 60}, 0.4}, Case{{50, 120}, 3.1}, Case{{200, 40}, 17.25}}) {
        QImage img(c.size, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                // Alpha runs through many values, zero included, so the premultiplied mixing is
                // exercised across coverage levels.
                const int a = (x * 7 + y * 3) % 256;
                img.setPixel(x, y, qPremultiply(qRgba(200, (x * 5) % 256, 90, a)));
            }
        const QImage expected = discoReference(img, c.t);
        applyDiscoLight(img, c.t);
        int sparkles = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb got = img.pixel(x, y), want = expected.pixel(x, y);
                ASSERT_EQ(qAlpha(got), qAlpha(want));
                const int worst = std::max({std::abs(qRed(got) - qRed(want)),
                                            std::abs(qGreen(got) - qGreen(want)),
                                            std::abs(qBlue(got) - qBlue(want))});
                // Sparkles only brighten; everything else agrees to rounding.
                if (worst > 1) {
                    // A difference of more than one level counts as a sparkle, which the reference
                    // does not draw; a sparkle must not darken its pixel.
                    ++sparkles;
                    ASSERT_GE(qRed(got) + qGreen(got) + qBlue(got),
                              qRed(want) + qGreen(want) + qBlue(want))
                        << x << "," << y;
                }
            }
        // Sparkles must stay under 2% of the pixels, for example fewer than 108 in a 90 × 60
        // image.
        EXPECT_LT(sparkles, img.width() * img.height() / 50) << c.t;
    }
}

TEST(DiscoLight, ACutIsLitAsThePartOfItsFrame) {
    QImage frame(160, 90, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            frame.setPixel(x, y, qPremultiply(qRgba(120, (x * 3) % 256, (y * 5) % 256, 230)));
    const QRect part(37, 21, 50, 44);
    QImage cut = frame.copy(part);
    applyDiscoLight(frame, 2.3);
    // The extra arguments give the cut's origin within the frame and the frame's size, so spots
    // and sparkles are placed in frame coordinates.
    applyDiscoLight(cut, 2.3, part.topLeft(), frame.size());
    EXPECT_EQ(cut, frame.copy(part)) << "spots and sparkles sit where they sit on the whole frame";
}

// The fixture square is 16 units, about 18 px with its edge at this 1:1 size, so each kept frame
// is far smaller than a whole 100 × 50 frame.
TEST_F(ClipFixture, ALoopThatFitsIsRenderedOnceAndKeptUnlit) {
    write(LottieClip::hangingSanta, slidingSquare);
    const auto clip = ClipAnimation::load(LottieClip::hangingSanta);
    ASSERT_TRUE(clip);
    // 60 frames of 100 x 50: a loop is 1.2 MB.
    for (int loop = 0; loop < 3; ++loop)
        for (int f = 0; f < 60; f += 7)
            clip->render({loop * 2.0 + f / 30.0, 0, {100, 50}}, false);
    // Frames 0, 7, …, 56 make nine; the second and third loops hit the cache.
    EXPECT_EQ(clip->renderedFrames(), 9) << "each frame rendered once over three loops";
    // Kept cut to the square: far less than nine whole frames.
    EXPECT_GT(clip->cachedBytes(), 0);
    // Nine kept cuts of at most 18 × 18 pixels at 4 bytes each.
    EXPECT_LE(clip->cachedBytes(), 9 * 18 * 18 * 4);

    // The disco light goes on the frame it returns, never on the kept one.
    const ClipFrame plain = clip->render({0.5, 0, {100, 50}}, false);
    const ClipFrame lit = clip->render({0.5, 0, {100, 50}}, true);
    // Rendering unlit again after a lit render must return the kept frame unchanged, so the light
    // goes onto a copy.
    const ClipFrame again = clip->render({0.5, 0, {100, 50}}, false);
    EXPECT_NE(lit.image, plain.image);
    EXPECT_EQ(again.image, plain.image);

    // A new size starts over.
    clip->render({0.5, 0, {200, 100}}, false);
    clip->render({0.5, 0, {200, 100}}, false);
    // Nine loop frames, then frame 15 at 0.5 s, rendered once at 100 × 50 and once more at the new
    // 200 × 100 size, give 11.
    EXPECT_EQ(clip->renderedFrames(), 11);
}

TEST_F(ClipFixture, FramesHandedOutStayAsTheyWereWhileHeld) {
    write(LottieClip::hangingSanta, slidingSquare);
    const auto clip = ClipAnimation::load(LottieClip::hangingSanta);
    const auto reference = ClipAnimation::load(LottieClip::hangingSanta);
    ASSERT_TRUE(clip && reference);
    // Lit frames come from reused buffers: a buffer must not be reused while its frame is held.
    std::vector<ClipFrame> held;
    // Elapsed times 0, 0.3, …, 1.5 s are frames 0, 9, …, 45, each of them lit.
    for (int i = 0; i < 6; ++i)
        held.push_back(clip->render({i * 0.3, 0, {100, 50}}, true));
    held.erase(held.begin(), held.begin() + 3); // these buffers go back to be reused
    for (int i = 6; i < 12; ++i)
        held.push_back(clip->render({i * 0.3, 0, {100, 50}}, true));
    for (const ClipFrame& frame : held) {
        // A second, independent clip renders the same state, so a held frame whose buffer was
        // overwritten would differ.
        const ClipFrame fresh = reference->render(frame.state, true);
        EXPECT_EQ(frame.rect, fresh.rect) << frame.state.elapsed;
        EXPECT_EQ(frame.image, fresh.image) << frame.state.elapsed;
    }
}

// 100 x 50, 30 fps, 60 frames that each cover the whole clip.
const char* filledFrames = R"({"v":"5.7.0","fr":30,"ip":0,"op":60,"w":100,"h":50,"layers":[
{"ty":4,"ind":1,"ip":0,"op":60,"st":0,"sr":1,"ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},
"p":{"a":0,"k":[50,25,0]},"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}},
"shapes":[{"ty":"rc","d":1,"p":{"a":0,"k":[0,0]},"s":{"a":0,"k":[100,50]},"r":{"a":0,"k":0}},
{"ty":"fl","c":{"a":0,"k":[0,0,1,1]},"o":{"a":0,"k":100},"r":1}]}]})";

// 100 x 50, 30 fps, 60 frames: a 60 x 40 blue block slides from x = 30 to x = 70.
const char* slidingBlock = R"({"v":"5.7.0","fr":30,"ip":0,"op":60,"w":100,"h":50,"layers":[
{"ty":4,"ind":1,"ip":0,"op":60,"st":0,"sr":1,"ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},
"p":{"a":1,"k":[{"t":0,"s":[30,25,0],"i":{"x":[1],"y":[1]},"o":{"x":[0],"y":[0]}},
{"t":60,"s":[70,25,0]}]},"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}},
"shapes":[{"ty":"rc","d":1,"p":{"a":0,"k":[0,0]},"s":{"a":0,"k":[60,40]},"r":{"a":0,"k":0}},
{"ty":"fl","c":{"a":0,"k":[0,0,1,1]},"o":{"a":0,"k":100},"r":1}]}]})";

TEST_F(ClipFixture, FramesRenderedAgainMatchAFreshRender) {
    write(LottieClip::hangingSanta, slidingBlock);
    const auto clip = ClipAnimation::load(LottieClip::hangingSanta);
    const auto reference = ClipAnimation::load(LottieClip::hangingSanta);
    ASSERT_TRUE(clip && reference);
    // Without packing the cache keeps cuts as they are, so the budget counts their full size.
    clip->setPacking(false);
    // Whole frames of an eighth of the budget, cut to about half: the twenty frames sampled
    // here do not all fit, so some are rendered again on the second loop.
    const int side = int(std::ceil(std::sqrt(ClipAnimation::frameCacheBytes / 8.0 / 4 / 2)));
    const QSize huge(2 * side, side);
    for (int loop = 0; loop < 2; ++loop)
        for (int f = 0; f < 60; f += 3) {
            const ClipState state{loop * 2.0 + f / 30.0, 0, huge};
            // The second loop is lit, so frames served from the cache and frames rendered again
            // both go through the light.
            const ClipFrame frame = clip->render(state, loop == 1);
            const ClipFrame fresh = reference->render(state, loop == 1);
            ASSERT_EQ(frame.rect, fresh.rect) << loop << " " << f;
            ASSERT_TRUE(frame.image == fresh.image) << loop << " " << f;
        }
    // Twenty frames are sampled per loop, so any count above twenty means some were rendered a
    // second time.
    EXPECT_GT(clip->renderedFrames(), 20) << "some frames were rendered again";
}

TEST_F(ClipFixture, ALoopPastTheBudgetKeepsOnlyWhatFits) {
    write(LottieClip::sleigh, filledFrames);
    const auto clip = ClipAnimation::load(LottieClip::sleigh);
    ASSERT_TRUE(clip);
    clip->setPacking(false);
    // Whole frames of this size: a third of the loop fits.
    const int side = int(std::ceil(std::sqrt(ClipAnimation::frameCacheBytes / 20.0 / 4 / 2)));
    const QSize huge(2 * side, side);
    for (int loop = 0; loop < 2; ++loop)
        for (int f = 0; f < 60; ++f) {
            const ClipFrame frame = clip->render({loop * 2.0 + f / 30.0, 0, huge}, false);
            // filledFrames covers the whole clip, so the cut equals the placed rect and each kept
            // frame costs frameBytes.
            ASSERT_EQ(frame.rect, frame.placed) << "a frame that fills the clip is not cut";
        }
    EXPECT_LE(clip->cachedBytes(), ClipAnimation::frameCacheBytes);
    EXPECT_GT(clip->cachedBytes(), ClipAnimation::frameCacheBytes / 2);
    const qint64 frameBytes = qint64(huge.width()) * huge.height() * 4;
    const int kept = int(clip->cachedBytes() / frameBytes);
    // The first loop renders all 60 frames; the second renders again only those not kept, for
    // example 60 + 40 = 100 if 20 were kept.
    EXPECT_EQ(clip->renderedFrames(), 60 + (60 - kept)) << "kept frames are not rendered again";
}

TEST_F(ClipFixture, PastHalfTheBudgetFramesAreKeptPackedAndComeBackTheSame) {
    write(LottieClip::hangingSanta, slidingBlock);
    const auto clip = ClipAnimation::load(LottieClip::hangingSanta);
    const auto reference = ClipAnimation::load(LottieClip::hangingSanta);
    ASSERT_TRUE(clip && reference);
    // The reference keeps its frames unpacked, so it shows how many frames would be rendered again
    // without packing.
    reference->setPacking(false);
    // Cuts of about a tenth of the budget: as they are, five fit in the first half; the block's
    // flat colour packs small, so the rest of the loop fits too.
    const int side = int(std::ceil(std::sqrt(ClipAnimation::frameCacheBytes / 5.0 / 4 / 2)));
    const QSize huge(2 * side, side);
    // Every fourth frame gives 15 per loop; the third loop is lit.
    for (int loop = 0; loop < 3; ++loop)
        for (int f = 0; f < 60; f += 4) {
            const ClipState state{loop * 2.0 + f / 30.0, 0, huge};
            const bool lit = loop == 2;
            const ClipFrame frame = clip->render(state, lit);
            const ClipFrame fresh = reference->render(state, lit);
            ASSERT_EQ(frame.rect, fresh.rect) << loop << " " << f;
            ASSERT_TRUE(frame.image == fresh.image) << loop << " " << f;
        }
    // Only the first loop's 15 renders happen; the second and third loops are served from the
    // cache.
    EXPECT_EQ(clip->renderedFrames(), 15) << "every frame kept after its first render";
    EXPECT_LE(clip->cachedBytes(), ClipAnimation::frameCacheBytes);
    EXPECT_GT(reference->renderedFrames(), 15) << "as they are, they would not all fit";
}

// The clip scenes through the playback view, headless: the frame at the requested time, placed
// by the scene's layout below the headroom.
QImage renderScene(PlaybackView& view, SceneID scene, double t, double topFraction,
                   QSize size = QSize(480, 300), bool reduceMotion = false) {
    // Sets the scene, time, headroom fraction and reduce-motion flag; other PlaybackFrame fields
    // keep their defaults.
    PlaybackFrame frame;
    frame.artwork.scene = scene;
    frame.artwork.elapsed = t;
    frame.artwork.characterTopFraction = topFraction;
    frame.artwork.reduceMotion = reduceMotion;
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    view.render(frame, img);
    return img;
}

// Where the clip drew: its red square is strongly coloured, while the snow the Christmas scenes
// draw above it is nearly white.
QRect inkBounds(const QImage& img) {
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = QColor::fromRgba(img.pixel(x, y));
            // Chroma is the largest channel minus the smallest. Near-white snow has a low chroma
            // and is left out, while the red square scores far above 80.
            const int chroma =
                std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
            if (c.alpha() > 0 && chroma > 80)
                r |= QRect(x, y, 1, 1);
        }
    return r;
}

TEST_F(ClipFixture, ClipScenesDrawTheRequestedTimeInTheirPlace) {
    // All four clip files hold the sliding square, so any ink comes from a clip.
    for (LottieClip clip : {LottieClip::sleigh, LottieClip::orangeCat, LottieClip::tuxedoCat,
                            LottieClip::hangingSanta})
        write(clip, slidingSquare);
    struct Case {
        SceneID scene;
        double t;
        double topFraction;
        QRectF area; // where the clip may draw in a 480 x 300 view
    };
    // Sleigh: band from c to H/3; cats: m = min(W * 0.28 / k, H / 4 - c) high from c; the disco
    // Santa fills the view below the headroom.
    const Case cases[] = {
        {SceneID::sleigh, 5.6, 0.045, {0, 13.5, 480, 100 - 13.5}},
        {SceneID::sleigh, 5.6, 0.2, {0, 60, 480, 40}},
        {SceneID::orangeCat, 1, 0.045, {105.6 - 30.75, 13.5, 61.5, 61.5}},
        {SceneID::tuxedoCat, 1, 0.1, {403.2 - 31.5, 30, 63, 45}},
        {SceneID::discoSanta, 1, 0.045, {0, 13.5, 480, 300 - 13.5}},
        {SceneID::discoSanta, 1, 0.3, {0, 90, 480, 210}},
    };
    for (const Case& c : cases) {
        PlaybackView view;
        // A fresh view for each case, so no frame carries over from the previous scene.
        const QRect ink = inkBounds(renderScene(view, c.scene, c.t, c.topFraction));
        ASSERT_FALSE(ink.isEmpty()) << rawValue(c.scene).toStdString() << " draws its clip";
        // One pixel of slack on each side allows for antialiasing at the area's edges. With
        // topFraction 0.045 the headroom c is 0.045 × 300 = 13.5, which is the top of each area.
        EXPECT_TRUE(c.area.adjusted(-1, -1, 1, 1).contains(QRectF(ink)))
            << rawValue(c.scene).toStdString() << " " << c.topFraction << ": ink " << ink.x() << ","
            << ink.y() << " " << ink.width() << "x" << ink.height();
    }
}

// playing renders a run of earlier times before 3.1 s, while seeking jumps straight to it. The two
// images must match, so the frame depends only on the requested time.
TEST_F(ClipFixture, ClipScenesSeekLikeTheyPlay) {
    write(LottieClip::orangeCat, slidingSquare);
    write(LottieClip::sleigh, slidingSquare);
    for (SceneID scene : {SceneID::orangeCat, SceneID::sleigh}) {
        PlaybackView playing, seeking;
        for (double t = 0; t < 3; t += 0.35)
            renderScene(playing, scene, t, 0.045);
        const QImage played = renderScene(playing, scene, 3.1, 0.045);
        EXPECT_EQ(played, renderScene(seeking, scene, 3.1, 0.045));
        // 3.1 s and 3.5 s are 0.4 s apart, which is twelve frames at 30 fps.
        EXPECT_NE(played, renderScene(seeking, scene, 3.5, 0.045)) << "the clip moves";
    }
}

TEST_F(ClipFixture, SleighCrossesAndHoldsCentreUnderReduceMotion) {
    write(LottieClip::sleigh, slidingSquare);
    PlaybackView view;
    // f = fract(t / 14 + 0.2): at t = 11.2 the sleigh starts a crossing, fully off the left edge.
    EXPECT_TRUE(inkBounds(renderScene(view, SceneID::sleigh, 11.2, 0.045)).isEmpty());
    // clipPlacement is asked directly for the rect the sleigh would use in a 480 × 300 view.
    const auto still = clipPlacement(
        [] {
            Artwork a;
            a.scene = SceneID::sleigh;
            a.elapsed = 3;
            a.reduceMotion = true;
            return a;
        }(),
        QSizeF(480, 300));
    ASSERT_TRUE(still);
    // 240 is the centre of the 480-wide view.
    EXPECT_NEAR(still->rect.center().x(), 240, 1e-9) << "reduce motion holds it mid-screen";
    const QImage a = renderScene(view, SceneID::sleigh, 3, 0.045, {480, 300}, true);
    const QImage b = renderScene(view, SceneID::sleigh, 9, 0.045, {480, 300}, true);
    // The two renders are six seconds apart, yet the ink stays within a pixel horizontally.
    EXPECT_NEAR(inkBounds(a).center().x(), inkBounds(b).center().x(), 1);
}

TEST_F(ClipFixture, UnderAnEventLoopTheViewDoesNotWaitForTheClip) {
    write(LottieClip::orangeCat, slidingSquare);
    int argc = 1;
    char name[] = "test_clips";
    char* argv[] = {name, nullptr};
    // QTimer and QEventLoop need a QCoreApplication, which lives only for this test.
    QCoreApplication app(argc, argv);
    PlaybackView live;
    QImage first, shown;
    int ticks = 0;
    QEventLoop loop;
    QTimer ticker;
    // Each tick renders the same time. The first tick must come back at once, before the worker
    // has delivered a frame.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const QImage frame = renderScene(live, SceneID::orangeCat, 1.0, 0.045);
        if (ticks++ == 0) {
            first = frame;
            EXPECT_FALSE(live.clipFrameShown());
        }
        // Stops on the first tick that shows ink, or after 1000 ticks at 10 ms, about ten seconds.
        if (!inkBounds(frame).isEmpty() || ticks > 1000) {
            shown = frame;
            loop.quit();
        }
    });
    ticker.start(10);
    loop.exec();
    EXPECT_TRUE(inkBounds(first).isEmpty()) << "the first tick does not wait for the worker";
    // clipFrameShown reports the elapsed time of the drawn clip frame, which is 1.0 once the
    // worker's frame is shown.
    EXPECT_EQ(live.clipFrameShown(), 1.0);
    PlaybackView headless;
    // A separate view renders the same time for comparison.
    EXPECT_EQ(shown, renderScene(headless, SceneID::orangeCat, 1.0, 0.045))
        << "then the worker's frame for the same time is shown";
}

// A clip that is missing, cut short, or well-formed JSON that rlottie refuses (no layers, a layer
// of no known kind) is left out: no clip is drawn, and the Christmas scenes still draw their snow.
TEST_F(ClipFixture, BrokenOrMissingClipIsLeftOutAndTheSceneStillDraws) {
    struct Case {
        const char* what;
        const char* json; // none: the file is missing
    };
    const Case cases[] = {
        {"missing", nullptr},
        {"cut short", R"({"v":"5.7.0","fr":30,"w":10,"h":10,"layers":[)"},
        {"no layers", R"({"v":"5.7.0","fr":30,"ip":0,"op":60,"w":100,"h":50})"},
        {"unknown layer",
         R"({"v":"5.7.0","fr":30,"ip":0,"op":60,"w":100,"h":50,"layers":[{"ty":"zz"}]})"},
    };
    for (const Case& c : cases) {
        for (const auto& [scene, clip] :
             {std::pair{SceneID::tuxedoCat, LottieClip::tuxedoCat},
              std::pair{SceneID::sleigh, LottieClip::sleigh},
              std::pair{SceneID::discoSanta, LottieClip::hangingSanta}}) {
            // Deletes whatever the previous case wrote, so the missing case really has no file.
            const QString file = dir.path() + "/Lottie/" + rawValue(clip) + ".json";
            QFile::remove(file);
            if (c.json)
                write(clip, c.json);
            EXPECT_FALSE(ClipAnimation::load(clip)) << c.what;
            PlaybackView view;
            const QImage img = renderScene(view, scene, 1, 0.045);
            EXPECT_TRUE(inkBounds(img).isEmpty()) << c.what << " " << rawValue(scene).toStdString();
            // Only scenes whose traits put snow above the clip are checked for it; their snow must
            // still cover more than 100 pixels.
            if (SceneRegistry::traits(scene).snow == SnowLayer::above) {
                int snow = 0;
                for (int y = 0; y < img.height(); ++y)
                    for (int x = 0; x < img.width(); ++x)
                        snow += qAlpha(img.pixel(x, y)) > 0;
                EXPECT_GT(snow, 100)
                    << c.what << " " << rawValue(scene).toStdString() << ": the snow still falls";
            }
        }
    }
}

TEST_F(ClipFixture, HangingSantaGetsTheDiscoLook) {
    write(LottieClip::hangingSanta, slidingSquare);
    write(LottieClip::orangeCat, slidingSquare);
    // Both players load the same sliding square, so any difference comes from the disco look.
    LottiePlayer disco(LottieClip::hangingSanta), plain(LottieClip::orangeCat);
    ASSERT_TRUE(disco.renderNow(0.5, 0, {100, 50}));
    ASSERT_TRUE(plain.renderNow(0.5, 0, {100, 50}));
    const QImage d = disco.latestFrame()->image, p = plain.latestFrame()->image;
    // The plain frame still shows the red square.
    EXPECT_GT(redCentroid(p), 0);
    EXPECT_NE(d, p);
}

TEST_F(ClipFixture, DrawsTheLatestFrameIntoTheViewRect) {
    write(LottieClip::orangeCat, slidingSquare);
    LottiePlayer player(LottieClip::orangeCat);
    // A 200 × 200 view with headroom 0.5.
    ASSERT_TRUE(player.renderNow(0.2, 0.5, {200, 200}));
    RecordingSurface recorder;
    SurfaceEnvironment env;
    player.draw(recorder.surface(&env), QRectF(10, 20, 100, 100));
    // The frame is drawn as a single image operation.
    ASSERT_EQ(recorder.count(RecordingSurface::Kind::image), 1);
    // Half the 200 x 200 view is headroom: the 2:1 clip fills the lower half, drawn at half
    // scale from (10, 20).
    EXPECT_EQ(player.latestFrame()->placed, QRect(0, 100, 200, 100));
    // At 0.2 s the square's left edge is at 10 units (20 px of the view) and its top at 17 units
    // (34 px below the headroom); 16 units are 32 px, drawn as 16.
    const QRectF bounds = recorder.ops[0].deviceBounds;
    // The square's left edge is at 20 px in the view, halved onto the 100 × 100 target placed at x
    // = 10.
    EXPECT_NEAR(bounds.left(), 10 + 20 / 2, 1);
    EXPECT_NEAR(bounds.top(), 20 + (100 + 34) / 2, 1);
    EXPECT_NEAR(bounds.width(), 16, 1);
    EXPECT_NEAR(bounds.height(), 16, 1);
}

// Bytes RenderCaches reports under the name clips, or 0 when no such entry is listed.
std::int64_t reportedClipBytes() {
    for (const RenderCaches::Report& r : RenderCaches::report())
        if (r.name == QStringLiteral("clips"))
            return r.cost;
    return 0;
}

TEST_F(ClipFixture, APlayersKeptLoopIsReportedAndDroppedWhenARunEnds) {
    write(LottieClip::orangeCat, slidingSquare);
    // Reports left by earlier tests are the baseline for the first comparison.
    const std::int64_t before = reportedClipBytes();
    {
        LottiePlayer player(LottieClip::orangeCat);
        ASSERT_TRUE(player.renderNow(0.2, 0, {100, 50}));
        const qint64 first = player.latestFrame()->image.sizeInBytes();
        ASSERT_TRUE(player.renderNow(0.4, 0, {100, 50}));
        const qint64 second = player.latestFrame()->image.sizeInBytes();
        // Two different frames are kept, each costing its image's byte size.
        EXPECT_EQ(reportedClipBytes() - before, first + second);

        RenderCaches::trim();
        // trim empties the clip cache entirely, so the report drops to zero rather than back to
        // the baseline.
        EXPECT_EQ(reportedClipBytes(), 0);
        // The player still draws after a trim; it renders its frames again.
        ASSERT_TRUE(player.renderNow(0.2, 0, {100, 50}));
        EXPECT_EQ(reportedClipBytes(), first);
    }
    // Destroying the player removes its report.
    EXPECT_EQ(reportedClipBytes(), 0) << "a player that has gone reports nothing";
}

TEST_F(ClipFixture, WorkerRendersTheNewestStateAfterLoading) {
    write(LottieClip::orangeCat, slidingSquare);
    int argc = 1;
    char name[] = "test_clips";
    char* argv[] = {name, nullptr};
    // The worker hands its frame back through the event loop, which needs a QCoreApplication.
    QCoreApplication app(argc, argv);
    LottiePlayer player(LottieClip::orangeCat);
    player.update(0.1, 0, {100, 50});
    // Both updates arrive before the clip has loaded, and only the newest is rendered.
    player.update(1.0, 0, {100, 50});
    QElapsedTimer timer;
    timer.start();
    // Processes events in 20 ms slices for up to 20 s, until the worker delivers a frame.
    while (!player.latestFrame() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(player.latestFrame()) << "the worker delivers a frame";
    EXPECT_DOUBLE_EQ(player.latestFrame()->state.elapsed, 1.0);
    const ClipFrame latest = *player.latestFrame();
    // At 1.0 s, frame 30, the square's centre is at x = 50 units, which is 50 px in a 100 × 50
    // view.
    EXPECT_NEAR(redCentroid(latest.image) + latest.rect.x() - latest.placed.x(), 50, 3);
    EXPECT_EQ(player.coordinator().displayed(), (ClipState{1.0, 0, {100, 50}}));
    // The same state again asks for nothing.
    player.update(1.0, 0, {100, 50});
    // The state equals the displayed one, so the coordinator sends nothing.
    EXPECT_FALSE(player.coordinator().sending());
}

} // namespace
