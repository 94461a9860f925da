// Every resource the scenes, the menu and the brand mark ask for exists in the built resources
// tree and passes its kind's checks; and the checks themselves reject broken files.

#include "ResourceCheck.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

using namespace jubrix::resourcecheck;

namespace {

// Animated SVGs (the brand flower) start a timer while they parse: give them an application.
class GuiApplication : public testing::Environment {
public:
    void SetUp() override {
        // An application that already exists is left alone; app_ then stays null and TearDown's
        // reset does nothing.
        if (!QCoreApplication::instance())
            app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    // argc and argv are members rather than locals because QGuiApplication requires both to stay
    // valid for its whole lifetime; the name sits in a writable char array because argv holds
    // non-const pointers.
    int argc_ = 1;
    char name_[16] = "test_resources";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};
// Registering during static initialisation hands the environment to googletest, which owns it and
// runs SetUp before the first test and TearDown after the last; the pointer exists only so the
// call is made.
[[maybe_unused]] testing::Environment* const guiApplication =
    testing::AddGlobalTestEnvironment(new GuiApplication);

// Parsed once and shared by every test below, with any parse failure kept in its error field.
const Manifest& manifest() {
    static const Manifest m = readManifest(QStringLiteral(JUBRIX_RESOURCE_MANIFEST));
    return m;
}

// Every entry of one kind passes its checks; each failure names the resource and what is wrong.
void expectAllPresentAndSound(Kind kind) {
    // This ASSERT returns only from this helper, skipping the loop; the test itself is still
    // marked failed.
    ASSERT_TRUE(manifest().error.isEmpty()) << manifest().error.toStdString();
    int count = 0;
    for (const Entry& e : manifest().entries) {
        if (e.kind != kind)
            continue;
        ++count;
        // check returns an empty string for a sound resource and otherwise a description of what
        // is wrong, reported with the entry's manifest line.
        const QString problem = check(QStringLiteral(JUBRIX_TEST_RESOURCES), e);
        EXPECT_TRUE(problem.isEmpty()) << label(e).toStdString() << " (manifest line " << e.line
                                       << "): " << problem.toStdString();
    }
    // Guards against a kind absent from the manifest passing with zero checks.
    EXPECT_GT(count, 0) << "the manifest lists no " << kindName(kind).toStdString();
}

TEST(RequestedResources, ImagesExistAndParse) {
    expectAllPresentAndSound(Kind::Image);
}
TEST(RequestedResources, SpriteSheetsFollowTheColumnRule) {
    expectAllPresentAndSound(Kind::Sheet);
}
TEST(RequestedResources, FlameStripIsWholeFrames) {
    expectAllPresentAndSound(Kind::Strip);
}
TEST(RequestedResources, StrikeFileDecodes) {
    expectAllPresentAndSound(Kind::Strikes);
}
TEST(RequestedResources, ClipsLoadAndDraw) {
    expectAllPresentAndSound(Kind::Clip);
}

// The disco Santa clip fills the display in its scene, so Santa must span most of the clip's
// height at every point of his swing, not hang small in the middle of it.
TEST(RequestedResources, HangingSantaFillsTheHeightOfItsClip) {
    // locate is handed a hand-built Clip entry in the Lottie folder and yields an empty path when
    // no file is found.
    const QString path =
        locate(QStringLiteral(JUBRIX_TEST_RESOURCES),
               Entry{Kind::Clip, QStringLiteral("Lottie"), QStringLiteral("hanging-santa")});
    ASSERT_FALSE(path.isEmpty());
    QString why;
    std::vector<QImage> frames;
    // loadClip fills frames with one image per sample point given and writes the reason for a
    // failure into why.
    ASSERT_TRUE(loadClip(path, &why, {0, 0.25, 0.5, 0.75}, 400, &frames)) << why.toStdString();
    for (const QImage& f : frames) {
        // top starts past the last row and bottom at -1, so a fully transparent frame gives a
        // negative span and fails the height check.
        int top = f.height(), bottom = -1;
        for (int y = 0; y < f.height(); ++y)
            for (int x = 0; x < f.width(); ++x)
                if (qAlpha(f.pixel(x, y)) >= 128) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    // One drawn pixel marks the row, so the scan leaves the row there; only row
                    // indices matter.
                    break;
                }
        // A frame 400 rows tall would need at least 320 rows between its first and last drawn row.
        EXPECT_GE(bottom - top + 1, 0.8 * f.height()) << "drawn rows " << top << ".." << bottom;
        // The last row must stay clear; ink there means the figure runs off the frame.
        EXPECT_LT(bottom, f.height() - 1) << "boots cut by the bottom edge";
    }
}

TEST(RequestedResources, CreditsPageIsInstalled) {
    // The tray menu's credit item opens this file from the resources tree.
    QFile credits(QStringLiteral(JUBRIX_TEST_RESOURCES) + QStringLiteral("/CREDITS.md"));
    ASSERT_TRUE(credits.open(QIODevice::ReadOnly)) << credits.fileName().toStdString();
    const QString text = QString::fromUtf8(credits.readAll());
    // Checking for a known phrase makes an empty or unrelated file fail, not just a missing one.
    EXPECT_TRUE(text.contains(QStringLiteral("made for Jubrix by its own")));
}

TEST(ResourceManifest, ParsesAndNamesEachResourceOnce) {
    ASSERT_TRUE(manifest().error.isEmpty()) << manifest().error.toStdString();
    std::map<QString, int> seen;
    std::map<Kind, int> kinds;
    for (const Entry& e : manifest().entries) {
        // label(e) is the key, so a second listing of the same resource makes its count 2 and
        // fails, naming it.
        EXPECT_EQ(++seen[label(e)], 1) << "listed twice: " << label(e).toStdString();
        ++kinds[e.kind];
    }
    // The clip scenes, the toy turntables, the candle flame and the drumroll each need theirs.
    EXPECT_EQ(kinds[Kind::Clip], 4);
    // Fourteen sheets; EngineLoadsTest separately checks that each of them matches a toy's
    // requested sheet and columns.
    EXPECT_EQ(kinds[Kind::Sheet], 14);
    EXPECT_EQ(kinds[Kind::Strip], 1);
    EXPECT_EQ(kinds[Kind::Strikes], 1);
}

TEST(ResourceManifest, RejectsMalformedLines) {
    // A well-formed text: lines starting with # are skipped, an image takes a folder and a name, a
    // sheet takes a folder, a name and a column count.
    EXPECT_TRUE(
        parseManifest(QStringLiteral("image . a\n# note\nsheet Turntables b 8\n")).error.isEmpty());
    // Rejected: an unknown kind, a missing field, a missing column count, 7 columns where 8 is
    // accepted, and a trailing word that is not a framing word, or a framing word on a sheet or
    // clip.
    for (const char* bad : {"picture . a", "image a", "sheet Turntables b", "sheet Turntables b 7",
                            "image . a extra", "sheet Turntables b 8 hangs", "clip Lottie c hangs"})
        EXPECT_FALSE(parseManifest(QString::fromLatin1(bad)).error.isEmpty()) << bad;
}

TEST(ResourceManifest, ReadsHowAnImageMeetsItsFrame) {
    // The optional third word of an image line sets at most one of the two flags; without it both
    // stay false.
    const Manifest m = parseManifest(
        QStringLiteral("image . sky edge-to-edge\nimage . lantern hangs\nimage . star\n"));
    ASSERT_TRUE(m.error.isEmpty()) << m.error.toStdString();
    ASSERT_EQ(m.entries.size(), 3u);
    EXPECT_TRUE(m.entries[0].edgeToEdge && !m.entries[0].hangs);
    EXPECT_TRUE(!m.entries[1].edgeToEdge && m.entries[1].hangs);
    EXPECT_TRUE(!m.entries[2].edgeToEdge && !m.entries[2].hangs);
}

TEST(SheetRule, SquareCellsInHalfAsManyRowsAsColumns) {
    struct Case {
        int width, height, columns;
        bool ok;
    } cases[] = {
        {1024, 512, 8, true}, {1000, 512, 8, false}, {1024, 1024, 8, false}, {512, 256, 4, true},
        {512, 512, 4, false}, {4, 2, 4, true},       {3, 1, 4, false},       {1024, 512, 0, false},
    };
    // sheetRule returns an empty string when the size fits: 1024 x 512 with 8 columns gives
    // 128-pixel cells in 4 rows; 1000 does not split into 8, 1024 x 1024 has 8 rows, and 0 columns
    // fails rather than dividing by zero.
    for (const Case& c : cases)
        EXPECT_EQ(sheetRule(c.width, c.height, c.columns).isEmpty(), c.ok)
            << c.width << "x" << c.height << " with " << c.columns << " columns";
}

TEST(StrikeFile, NeedsAllSixKeysWithMatchingCounts) {
    const QByteArray good = R"([{"vertices":[[0,0],[10,5]],"incoming":[[0,0],[-2,0]],
        "outgoing":[[2,0],[0,0]],"color":16765803,"width":6.5,"delay":0.2}])";
    QString why;
    // The result converts to false on failure and otherwise dereferences to the list of strokes.
    const auto strokes = parseStrikes(good, &why);
    ASSERT_TRUE(strokes) << why.toStdString();
    ASSERT_EQ(strokes->size(), 1u);
    // The colour is a packed 0xRRGGBB integer: 16765803 is 0xFFD36B.
    EXPECT_EQ((*strokes)[0].color, qRgb(0xFF, 0xD3, 0x6B));
    EXPECT_DOUBLE_EQ((*strokes)[0].delay, 0.2);

    // In order: an object rather than an array, an empty array, no delay, unequal point counts, a
    // fractional colour, a string colour, a one-coordinate point, empty point lists, zero width,
    // and text that is not JSON.
    const char* bad[] = {
        R"({"vertices":[]})",
        R"([])",
        R"([{"vertices":[[0,0]],"incoming":[[0,0]],"outgoing":[[0,0]],"color":1,"width":1}])",
        R"([{"vertices":[[0,0],[1,1]],"incoming":[[0,0]],"outgoing":[[0,0],[0,0]],"color":1,"width":1,"delay":0}])",
        R"([{"vertices":[[0,0]],"incoming":[[0,0]],"outgoing":[[0,0]],"color":1.5,"width":1,"delay":0}])",
        R"([{"vertices":[[0,0]],"incoming":[[0,0]],"outgoing":[[0,0]],"color":"#ffd36b","width":1,"delay":0}])",
        R"([{"vertices":[[0]],"incoming":[[0,0]],"outgoing":[[0,0]],"color":1,"width":1,"delay":0}])",
        R"([{"vertices":[],"incoming":[],"outgoing":[],"color":1,"width":1,"delay":0}])",
        R"([{"vertices":[[0,0]],"incoming":[[0,0]],"outgoing":[[0,0]],"color":1,"width":0,"delay":0}])",
        "not json",
    };
    for (const char* b : bad)
        EXPECT_FALSE(parseStrikes(QByteArray(b), nullptr)) << b;
}

// Broken files of every kind, written to a scratch resources tree.
class BrokenFiles : public testing::Test {
protected:
    void SetUp() override {
        // The temporary directory and its tree are removed when the fixture is destroyed; the
        // subfolders exist so writes into them can open.
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("Turntables")));
        ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("Lottie")));
    }
    QString root() const { return dir_.path(); }
    void write(const QString& name, const QByteArray& data) {
        QFile f(root() + u'/' + name);
        // An ASSERT here ends only this helper; the test carries on and check then reports the
        // missing file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // Opaque grey; with a cell size, each cell's border is left clear as a sound sheet's is.
    void writeWebp(const QString& name, int w, int h, int cell = 0) {
        std::vector<uint8_t> rgba(size_t(w * h * 4), 200);
        // Clears the outer ring of each cell: with a 3-pixel cell and a 12-pixel row, only columns
        // 1, 4, 7 and 10 of the cell's middle row keep ink.
        for (int y = 0; cell > 0 && y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (x % cell == 0 || x % cell == cell - 1 || y % cell == 0 || y % cell == cell - 1)
                    rgba[size_t((y * w + x) * 4 + 3)] = 0;
        uint8_t* out = nullptr;
        // The encoder allocates the output buffer and returns its size, 0 on failure; the stride
        // is four bytes per pixel, and WebPFree releases the buffer after it is copied into the
        // file.
        const size_t n = WebPEncodeLosslessRGBA(rgba.data(), w, h, w * 4, &out);
        ASSERT_GT(n, 0u);
        write(name, QByteArray(reinterpret_cast<const char*>(out), qsizetype(n)));
        WebPFree(out);
    }
    void writePng(const QString& name, int w, int h) {
        QImage img(w, h, QImage::Format_ARGB32);
        // A fully opaque fill reaches every edge, which is why the bitmap case passes only as
        // edge-to-edge.
        img.fill(qRgba(255, 160, 40, 255));
        ASSERT_TRUE(img.save(root() + u'/' + name));
    }
    static QByteArray lottie(const char* shapes, int frames = 30) {
        // A minimal Lottie document: a 100 x 100 canvas at 30 fps with one shape layer; frames
        // sets the out point of both the document and the layer, so 0 gives a clip with no length.
        return QByteArray(R"({"v":"5.5.2","fr":30,"ip":0,"op":)") + QByteArray::number(frames) +
               R"(,"w":100,"h":100,"nm":"t","ddd":0,"assets":[],"layers":[{"ddd":0,"ind":1,"ty":4,"nm":"l","sr":1,"ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},"p":{"a":0,"k":[0,0,0]},"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}},"ao":0,"shapes":[)" +
               shapes + R"(],"ip":0,"op":)" + QByteArray::number(frames) + R"(,"st":0,"bm":0}]})";
    }
    QTemporaryDir dir_;
};

TEST_F(BrokenFiles, EachKindPassesWhenSoundAndFailsWhenBroken) {
    const char* disc =
        R"({"ty":"gr","it":[{"ty":"el","p":{"a":0,"k":[50,50]},"s":{"a":0,"k":[60,60]}},{"ty":"fl","c":{"a":0,"k":[1,0.5,0,1]},"o":{"a":0,"k":100},"r":1},{"ty":"tr","p":{"a":0,"k":[0,0]},"a":{"a":0,"k":[0,0]},"s":{"a":0,"k":[100,100]},"r":{"a":0,"k":0},"o":{"a":0,"k":100}}]})";
    // Identical to disc except that its fill opacity is 0, so the clip draws nothing.
    const char* invisible =
        R"({"ty":"gr","it":[{"ty":"el","p":{"a":0,"k":[50,50]},"s":{"a":0,"k":[60,60]}},{"ty":"fl","c":{"a":0,"k":[1,0.5,0,1]},"o":{"a":0,"k":0},"r":1},{"ty":"tr","p":{"a":0,"k":[0,0]},"a":{"a":0,"k":[0,0]},"s":{"a":0,"k":[100,100]},"r":{"a":0,"k":0},"o":{"a":0,"k":100}}]})";
    write(QStringLiteral("good.svg"),
          "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><radialGradient id='g' "
          "r='0.5'><stop offset='0' stop-color='red'/></radialGradient><circle cx='5' cy='5' "
          "r='3' fill='url(#g)'/></svg>");
    // QtSvg 6.4 drops a radial gradient without r, leaving the shape unpainted.
    write(QStringLiteral("no-radius.svg"),
          "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><radialGradient "
          "id='g'><stop offset='0' stop-color='red'/></radialGradient><circle cx='5' cy='5' "
          "r='3' fill='url(#g)'/></svg>");
    // The fill points at an id that no element defines.
    write(QStringLiteral("dangling.svg"),
          "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 "
          "10 10'><rect width='5' height='5' fill='url(#x)'/></svg>");
    write(QStringLiteral("garbage.svg"), "<svg");
    // A lantern whose body runs past the right edge, one whose cord meets the top, and a mist too
    // faint to see.
    write(QStringLiteral("spills.svg"), "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 "
                                        "10'><circle cx='7' cy='5' r='4' fill='#c03'/></svg>");
    write(QStringLiteral("touches-top.svg"),
          "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><rect x='4.5' width='1' "
          "height='4' fill='#840'/><circle cx='5' cy='6' r='3' fill='#c03'/></svg>");
    write(QStringLiteral("faint.svg"), "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 "
                                       "10'><circle cx='5' cy='5' r='3' fill='#fcd' "
                                       "fill-opacity='0.4'/></svg>");
    // The same base name under two extensions makes the image ambiguous to locate.
    writePng(QStringLiteral("twin.png"), 8, 8);
    write(QStringLiteral("twin.svg"), "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 1 "
                                      "1'/>");
    writePng(QStringLiteral("bitmap.png"), 40, 20);
    // Only the start of a PNG signature, with no chunks after it.
    write(QStringLiteral("truncated.png"), "\x89PNG\r\n");
    // 12 x 6 with 3-pixel cells is 4 columns by 2 rows; the crowded sheet has the same size with
    // no clear borders, and the 12 x 12 sheet has 4 rows.
    writeWebp(QStringLiteral("Turntables/good-sheet.webp"), 12, 6, 3);
    writeWebp(QStringLiteral("Turntables/crowded-sheet.webp"), 12, 6);
    writeWebp(QStringLiteral("Turntables/bad-sheet.webp"), 12, 12);
    // Same height, widths 320 and 300: the first is accepted as whole frames, the second rejected.
    writePng(QStringLiteral("flame-ok.png"), 320, 200);
    writePng(QStringLiteral("flame-bad.png"), 300, 200);
    write(
        QStringLiteral("strikes-ok.json"),
        R"([{"vertices":[[0,0]],"incoming":[[0,0]],"outgoing":[[0,0]],"color":1,"width":1,"delay":0}])");
    // The same stroke as strikes-ok with its delay key missing.
    write(QStringLiteral("strikes-bad.json"),
          R"([{"vertices":[[0,0]],"incoming":[[0,0]],"outgoing":[[0,0]],"color":1,"width":1}])");
    write(QStringLiteral("Lottie/good.json"), lottie(disc));
    write(QStringLiteral("Lottie/empty.json"), lottie(invisible));
    write(QStringLiteral("Lottie/still.json"), lottie(disc, 0));
    write(QStringLiteral("Lottie/text.json"), "this is not a clip");

    struct Case {
        Kind kind;
        const char* folder;
        const char* name;
        int columns;
        const char* flag; // the manifest's framing word, if any
        bool ok;
    } cases[] = {
        {Kind::Image, "", "good", 0, "", true},
        {Kind::Image, "", "no-radius", 0, "", false},
        {Kind::Image, "", "dangling", 0, "", false},
        {Kind::Image, "", "garbage", 0, "", false},
        {Kind::Image, "", "twin", 0, "", false}, // the same name under two extensions
        {Kind::Image, "", "absent", 0, "", false},
        {Kind::Image, "", "bitmap", 0, "edge-to-edge", true},
        {Kind::Image, "", "bitmap", 0, "", false}, // fills its frame
        {Kind::Image, "", "spills", 0, "", false},
        {Kind::Image, "", "spills", 0, "edge-to-edge", true},
        {Kind::Image, "", "spills", 0, "hangs", false},
        {Kind::Image, "", "touches-top", 0, "", false},
        {Kind::Image, "", "touches-top", 0, "hangs", true},
        {Kind::Image, "", "faint", 0, "", false},
        {Kind::Image, "", "faint", 0, "edge-to-edge", false},
        {Kind::Image, "", "truncated", 0, "", false},
        {Kind::Sheet, "Turntables", "good-sheet", 4, "", true},
        {Kind::Sheet, "Turntables", "good-sheet", 8, "", false},
        {Kind::Sheet, "Turntables", "bad-sheet", 4, "", false},
        {Kind::Sheet, "Turntables", "crowded-sheet", 4, "", false}, // toys touch their cells
        {Kind::Strip, "", "flame-ok", 0, "", true},
        {Kind::Strip, "", "flame-bad", 0, "", false},
        {Kind::Strikes, "", "strikes-ok", 0, "", true},
        {Kind::Strikes, "", "strikes-bad", 0, "", false},
        {Kind::Clip, "Lottie", "good", 0, "", true},
        {Kind::Clip, "Lottie", "empty", 0, "", false},
        {Kind::Clip, "Lottie", "still", 0, "", false},
        {Kind::Clip, "Lottie", "text", 0, "", false},
        {Kind::Clip, "Lottie", "absent", 0, "", false},
    };
    for (const Case& c : cases) {
        // columns is 0 for every kind but Sheet; an empty flag string leaves both framing flags
        // false.
        Entry e{c.kind, QString::fromLatin1(c.folder), QString::fromLatin1(c.name), c.columns};
        e.edgeToEdge = std::strcmp(c.flag, "edge-to-edge") == 0;
        e.hangs = std::strcmp(c.flag, "hangs") == 0;
        // Each case is checked against the scratch root, so absent names really have no file
        // behind them.
        const QString problem = check(root(), e);
        EXPECT_EQ(problem.isEmpty(), c.ok) << kindName(c.kind).toStdString() << " " << c.name << " "
                                           << c.flag << ": " << problem.toStdString();
    }
}

} // namespace
