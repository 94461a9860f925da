// The desktop decorations on a real X server: the snow ledges the Christmas overlay publishes for
// real windows and a dock, the pointer brushing them, and the menorah dragged with the mouse.

#include "DesktopFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <cmath>

using namespace jubrix::testing;

namespace {

constexpr double W = 1280, H = 800; // the fixture's screen

struct Ledge {
    double left, right, top;
    long long seed;
};

// The ledges published last, with the playback time they were published at.
struct Published {
    double elapsed = -1;
    QJsonArray ledges;
};

class DecorationsTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        snowLog = config.path() + QStringLiteral("/snow.jsonl");
        extraEnvironment.insert(QStringLiteral("JUBRIX_SNOW_LOG"), snowLog);
    }

    void TearDown() override {
        DesktopTest::TearDown();
        for (xcb_window_t w : windows)
            probe.destroyWindow(w);
    }

    // A managed window (or a dock) of the test's own, once the window manager has framed it.
    xcb_window_t window(const QRect& client, const QString& name, int strutBottom = 0) {
        const xcb_window_t w = probe.createWindow(client, name, strutBottom);
        windows.push_back(w);
        // Until then the window sits on the root unmanaged, at its own geometry.
        EXPECT_TRUE(waitFor([&] { return probe.topLevelOf(w) != w; }, 5000))
            << "the window manager did not frame " << name.toStdString();
        return w;
    }

    void close(xcb_window_t w) {
        probe.destroyWindow(w);
        std::erase(windows, w);
    }

    std::vector<Published> log() const {
        std::vector<Published> out;
        QFile f(snowLog);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (!o.isEmpty())
                out.push_back({o["elapsed"].toDouble(), o["ledges"].toArray()});
        }
        return out;
    }

    static bool matches(const QJsonArray& got, const std::vector<Ledge>& want) {
        if (std::size_t(got.size()) != want.size())
            return false;
        const double tolerance = 0.01 / W;
        for (std::size_t i = 0; i < want.size(); ++i) {
            const QJsonObject g = got[int(i)].toObject();
            if (std::abs(g["left"].toDouble() - want[i].left) > tolerance ||
                std::abs(g["right"].toDouble() - want[i].right) > tolerance ||
                std::abs(g["top"].toDouble() - want[i].top) > tolerance ||
                g["seed"].toDouble() != double(want[i].seed))
                return false;
        }
        return true;
    }

    // Waits until the last published list is `want`; on failure says what was published.
    ::testing::AssertionResult publishes(const std::vector<Ledge>& want, int ms = 5000) {
        if (waitFor(
                [&] {
                    const auto all = log();
                    return !all.empty() && matches(all.back().ledges, want);
                },
                ms))
            return ::testing::AssertionSuccess();
        const auto all = log();
        return ::testing::AssertionFailure()
               << "last published: "
               << (all.empty() ? QByteArray("nothing")
                               : QJsonDocument(all.back().ledges).toJson(QJsonDocument::Compact))
                      .constData();
    }

    // The ledge of a whole surface: its top edge, 5 % in from each end.
    static Ledge whole(const QRect& r, long long seed) {
        const double inset = 0.05 * r.width();
        return {(r.x() + inset) / W, (r.x() + r.width() - inset) / W, r.y() / H, seed};
    }

    QString snowLog;
    std::vector<xcb_window_t> windows;
};

TEST_F(DecorationsTest, SnowSettlesOnTheDockAndTheVisiblePartsOfWindowTops) {
    const xcb_window_t dock = window(QRect(0, 760, 1280, 40), QStringLiteral("test dock"), 40);
    const xcb_window_t back = window(QRect(200, 300, 500, 300), QStringLiteral("back window"));
    const xcb_window_t front = window(QRect(500, 200, 400, 250), QStringLiteral("front window"));
    ASSERT_TRUE(waitFor(
        [&] {
            return probe.stackIndexOf(probe.topLevelOf(front)) >
                   probe.stackIndexOf(probe.topLevelOf(back));
        },
        5000));
    ASSERT_EQ(probe.outerFrame(dock), QRect(0, 760, 1280, 40)) << "the dock got a frame";
    const QRect f = probe.outerFrame(front), b = probe.outerFrame(back);
    // The back window's top edge runs behind the front window.
    ASSERT_TRUE(f.top() <= b.top() && b.top() <= f.bottom() && f.left() < b.right());

    play(QStringLiteral("Snowfall"), 60);
    ASSERT_TRUE(waitForOverlays(1));
    // Dock first, then front to back; the back window keeps only what is left of the front one.
    const Ledge dockLedge{64 / W, 1216 / W, 760 / H, -1};
    const Ledge backCut{(b.x() + 0.05 * b.width()) / W, f.x() / W, b.y() / H, (long long)back};
    const bool settled = publishes({dockLedge, whole(f, front), backCut});
    QThread::msleep(1500); // the drifts grow in for the picture
    probe.captureRoot().save(QStringLiteral(JUBRIX_ARTEFACTS "/snow-on-windows.png"));
    EXPECT_TRUE(settled) << "front frame " << f.x() << "," << f.y() << " " << f.width() << "x"
                         << f.height() << ", back frame " << b.x() << "," << b.y() << " "
                         << b.width() << "x" << b.height();

    // Moved down clear of the front window, the back window's whole top carries snow again.
    ASSERT_EQ(
        runTool(QStringLiteral("xdotool"), {"windowmove", QString::number(back), "150", "520"}), 0);
    ASSERT_TRUE(waitFor([&] { return probe.outerFrame(back).top() > f.bottom(); }, 5000));
    const QRect moved = probe.outerFrame(back);
    EXPECT_TRUE(publishes({dockLedge, whole(f, front), whole(moved, back)}));

    // A closed window takes its drift with it.
    close(front);
    EXPECT_TRUE(publishes({dockLedge, whole(moved, back)}));
}

TEST_F(DecorationsTest, ThePointerBrushesSnowOffALedgeAndItGrowsBack) {
    const xcb_window_t w = window(QRect(300, 300, 600, 300), QStringLiteral("snowy window"));
    // Properties of the wrong type or length read as absent: an opaque window of its own level.
    probe.setMalformedProperty(w, "_NET_WM_WINDOW_OPACITY", XCB_ATOM_STRING, 8, "clear");
    probe.setMalformedProperty(w, "_NET_WM_PID", XCB_ATOM_CARDINAL, 16, "pid!");
    probe.setMalformedProperty(w, "_GTK_FRAME_EXTENTS", XCB_ATOM_CARDINAL, 32,
                               QByteArray(8, '\x40'));
    const QRect frame = probe.outerFrame(w);
    play(QStringLiteral("Snowfall"), 60);
    ASSERT_TRUE(waitForOverlays(1));
    ASSERT_TRUE(publishes({whole(frame, w)}));

    // Down onto the top edge 100 points in, along it to 300 points in, and straight up off it:
    // coming and going vertically, the brush only touches the columns it passes over. Each end
    // is held long enough for the brush to sample it however slowly the frames draw.
    const QString y = QString::number(frame.y() + 4), above = QString::number(frame.y() - 100);
    QStringList moves{"mousemove", QString::number(frame.x() + 100), above, "sleep", "0.3"};
    for (int x = 100; x <= 300; x += 20)
        moves << "mousemove" << QString::number(frame.x() + x) << y << "sleep"
              << (x == 100 || x == 300 ? "0.3" : "0.06");
    moves << "mousemove" << QString::number(frame.x() + 300) << above;
    ASSERT_EQ(runTool(QStringLiteral("xdotool"), moves), 0);

    // Columns of 6 points from the window's left edge, widened by the brush's 18 points.
    const int first = (100 - 18) / 6, last = (300 + 18) / 6;
    auto swept = [](const Published& p) {
        return p.ledges.isEmpty() ? QJsonObject() : p.ledges[0].toObject()["swept"].toObject();
    };
    ASSERT_TRUE(waitFor(
        [&] {
            const auto all = log();
            return !all.empty() && swept(all.back()).size() == last - first + 1;
        },
        5000))
        << "swept columns: "
        << QJsonDocument(swept(log().back())).toJson(QJsonDocument::Compact).constData();
    const QJsonObject bare = swept(log().back());
    for (int c = first; c <= last; ++c)
        EXPECT_EQ(bare[QString::number(c)].toDouble(-1), 0.0) << "column " << c;

    // Bare for two seconds after the last sweep, then back at an eighth per second.
    const auto inMiddle = [&](const Published& p) {
        return swept(p)[QString::number((first + last) / 2)].toDouble(-1);
    };
    ASSERT_TRUE(waitFor(
        [&] {
            const auto all = log();
            const double q = inMiddle(all.back());
            return q > 0.25 && q < 1;
        },
        8000));
    const auto all = log();
    double firstSwept = -1;
    for (const Published& p : all) {
        const double q = inMiddle(p);
        if (q < 0)
            continue;
        if (firstSwept < 0)
            firstSwept = p.elapsed;
        // Never more than the schedule allows since the column was first swept.
        EXPECT_LE(q, std::clamp((p.elapsed - firstSwept - 2) * 0.125, 0.0, 1.0) + 1e-3)
            << "at " << p.elapsed;
    }
}

// The lamp of the fixture's screen: 1280 × 790 below the 10-point top band, scale 4/3.
QRect lampAt(double x, double y) {
    const double s = std::min(790 / 550.0, 1280 / 960.0), lw = 226 * s, lh = 156 * s;
    return QRect(qRound(x * (1280 - lw)), qRound(10 + y * (790 - lh)), qRound(lw), qRound(lh));
}

TEST_F(DecorationsTest, TheMenorahIsDraggedRememberedAndRestored) {
    QProcess* run = &play(QStringLiteral("Hanukkah lights"), 60);
    ASSERT_TRUE(waitForOverlays(1));
    const QRect start = lampAt(0.5, 0.61);
    TopWindow lamp = probe.overlays().front();
    EXPECT_EQ(lamp.geometry, start);
    EXPECT_TRUE(lamp.overrideRedirect);
    EXPECT_NE(probe.inputRectangles(lamp.id), 0) << "the menorah must take the mouse";

    const QPoint grip = start.center();
    auto at = [&](int dx, int dy) {
        return QStringList{"mousemove", QString::number(grip.x() + dx),
                           QString::number(grip.y() + dy), "sleep", "0.05"};
    };
    ASSERT_EQ(runTool(QStringLiteral("xdotool"), at(0, 0) + QStringList{"mousedown", "1"} +
                                                     at(30, 10) + at(70, 30) + at(100, 50) +
                                                     QStringList{"mouseup", "1"}),
              0);
    const QRect dragged = start.translated(100, 50);
    const bool moved = waitFor([&] { return probe.overlays().front().geometry == dragged; }, 3000);
    probe.captureRoot().save(QStringLiteral(JUBRIX_ARTEFACTS "/menorah.png"));
    EXPECT_TRUE(moved) << "the menorah is at " << probe.overlays().front().geometry.x() << ","
                       << probe.overlays().front().geometry.y();

    auto stop = [&] {
        QProcess& s = jubrix({QStringLiteral("stop")});
        EXPECT_TRUE(finished(s, 5000));
        EXPECT_TRUE(finished(*run, 5000));
    };
    stop();
    const double lw = 226 * 4 / 3.0, lh = 156 * 4 / 3.0;
    const QVariantList stored =
        QSettings(settingsFile(), QSettings::IniFormat).value("hanukkahLampPosition").toList();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_NEAR(stored[0].toDouble(), 0.5 + 100 / (1280 - lw), 1e-9);
    EXPECT_NEAR(stored[1].toDouble(), 0.61 + 50 / (790 - lh), 1e-9);

    // The next start puts it back where it was left.
    run = &play(QStringLiteral("Hanukkah lights"), 60);
    ASSERT_TRUE(waitForOverlays(1));
    EXPECT_EQ(probe.overlays().front().geometry, dragged);
    stop();

    // A stored value that is not a position puts it back in its first place.
    QSettings(settingsFile(), QSettings::IniFormat)
        .setValue("hanukkahLampPosition", QStringLiteral("left"));
    run = &play(QStringLiteral("Hanukkah lights"), 60);
    ASSERT_TRUE(waitForOverlays(1));
    EXPECT_EQ(probe.overlays().front().geometry, start);
}

} // namespace
