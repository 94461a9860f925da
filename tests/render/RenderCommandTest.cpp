/*
 * Exercises the command-line renderer in two layers. RenderCommand::parse turns an argument list
 * into Options or fills an error message. RenderCommand::run parses, renders and writes PNG files,
 * returning 0 on success and 2 on the failures tried here. Parse tests run bare, while run tests
 * use a fixture that ensures a GUI application and gives each test a fresh temporary output
 * directory. runEnd is checked directly on hand-built Options to pin where a timed run stops.
 */
#include "app/RenderCommand.h"
#include "TestApp.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace jubrix;

namespace {

// Converts UTF-8 literals into a QStringList in order, so argument tables can be written as plain
// C strings with each option followed by its value.
QStringList argsOf(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* a : list)
        out << QString::fromUtf8(a);
    return out;
}

// Each row breaks one rule and names a fragment the error must contain, so the test checks both
// that parsing fails and that the message points at the culprit. For example, "--time nan" and
// "--time -1" must both mention --time, and "--size 10" without the x must mention --size.
TEST(RenderCommandParse, RejectsBadArgumentsWithOneMessage) {
    struct Case {
        QStringList args;
        const char* messagePart;
    } cases[] = {
        {argsOf({"--scene", "Confetti party", "--time", "1", "--size", "10x10", "-o", "a.png"}),
         "unknown scene"},
        {argsOf({"--scene", "Holi", "--time", "-1", "--size", "10x10", "-o", "a.png"}), "--time"},
        {argsOf({"--scene", "Holi", "--time", "nan", "--size", "10x10", "-o", "a.png"}), "--time"},
        {argsOf({"--scene", "Holi", "--time", "1", "--size", "0x10", "-o", "a.png"}), "--size"},
        {argsOf({"--scene", "Holi", "--time", "1", "--size", "10", "-o", "a.png"}), "--size"},
        {argsOf({"--scene", "Holi", "--time", "1", "--size", "99999x10", "-o", "a.png"}), "--size"},
        {argsOf({"--scene", "Holi", "--time", "1", "--size", "10x10"}), "-o"},
        {argsOf({"--scene", "Holi", "--size", "10x10", "-o", "a.png"}), "--time"},
        {argsOf({"--scene", "Holi", "--time", "1", "--size", "10x10", "-o", "a.png", "--bogus"}),
         "unknown argument"},
        {argsOf({"--scene", "Holi", "--time", "1", "--size", "10x10", "-o", "a.png", "--scale"}),
         "needs a value"},
        {argsOf({"--scene", "Revenue milestone", "--time", "1", "--size", "10x10", "-o", "a.png",
                 "--amount", "lots"}),
         "invalid amount"},
        {argsOf({"--scene", "Holi", "--time", "1", "--size", "10x10", "-o", "a.png", "--currency",
                 "XXX"}),
         "currency"},
        {argsOf({"--scene", "Holi", "--time", "1", "--size", "10x10", "-o", "d", "--frames", "0"}),
         "--frames"},
        {argsOf({"--scene", "Birthday Blast", "--time", "1", "--size", "10x10", "-o", "a.png",
                 "--number", "0"}),
         "--number"},
        {argsOf({"--scene", "Birthday Blast", "--time", "1", "--size", "10x10", "-o", "a.png",
                 "--number", "10000"}),
         "--number"},
        {argsOf({"--scene", "Birthday Blast", "--time", "1", "--size", "10x10", "-o", "a.png",
                 "--number", "-5"}),
         "--number"},
    };
    // EXPECT rather than ASSERT lets every row run after one fails, and the joined arguments are
    // printed so a broken row is easy to find.
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(RenderCommand::parse(c.args, error)) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.messagePart)))
            << error.toStdString() << " for " << c.args.join(u' ').toStdString();
    }
}

// Passes every option once, including the valueless flags --reduce-motion and --preview, and
// checks a sample of parsed fields; amount, currency, format, second and name only have to be
// accepted.
TEST(RenderCommandParse, AcceptsTheFullForm) {
    QString error;
    const auto o = RenderCommand::parse(argsOf({"--scene",
                                                "Santa's sleigh",
                                                "--time",
                                                "2.5",
                                                "--size",
                                                "640x360",
                                                "--scale",
                                                "2",
                                                "--reduce-motion",
                                                "--preview",
                                                "--run-length",
                                                "9",
                                                "--seed",
                                                "77",
                                                "--number",
                                                "42",
                                                "--amount",
                                                "1.5M",
                                                "--currency",
                                                "EUR",
                                                "--format",
                                                "international",
                                                "--first",
                                                "We did it",
                                                "--second",
                                                "Thank you",
                                                "--name",
                                                "Ada",
                                                "-o",
                                                "x.png"}),
                                        error);
    ASSERT_TRUE(o) << error.toStdString();
    EXPECT_EQ(o->width, 640);
    EXPECT_EQ(o->height, 360);
    EXPECT_EQ(o->scale, 2);
    EXPECT_TRUE(o->reduceMotion && o->preview);
    EXPECT_EQ(o->runLength, 9.0);
    EXPECT_EQ(o->seed, 77);
    EXPECT_EQ(o->number, 42);
    EXPECT_EQ(o->first, QStringLiteral("We did it"));
}

// Run tests write real files, so each gets its own QTemporaryDir, removed with the fixture; SetUp
// fails early if it could not be created.
class RenderCommandRun : public ::testing::Test {
protected:
    void SetUp() override {
        rendertest::ensureGuiApp();
        ASSERT_TRUE(dir.isValid());
    }
    QTemporaryDir dir;
};

// Renders one frame at 2 s into a 320x180 PNG and requires partial cover. More than 200 pixels
// must have any alpha, but fewer than half of the 57,600 (28,800), which rules out both an empty
// image and an opaque background.
TEST_F(RenderCommandRun, WritesAConfettiPicture) {
    const QString out = dir.filePath(QStringLiteral("x.png"));
    ASSERT_EQ(
        RenderCommand::run({QStringLiteral("--scene"), QStringLiteral("Colorful confetti throw"),
                            QStringLiteral("--time"), QStringLiteral("2"), QStringLiteral("--size"),
                            QStringLiteral("320x180"), QStringLiteral("-o"), out}),
        0);
    QImage img(out);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(320, 180));
    int coloured = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            coloured += qAlpha(img.pixel(x, y)) > 0;
    EXPECT_GT(coloured, 200);
    EXPECT_LT(coloured, 320 * 180 / 2); // a transparent picture with confetti, not a fill
}

// Three different failures must each return 2: an output file in a directory that does not exist,
// an unknown scene name, and a --frames sequence aimed at a path that is already a plain file. The
// first two also check that no file appears.
TEST_F(RenderCommandRun, FailuresExitWithTwoAndWriteNothing) {
    const QString missingDir = dir.filePath(QStringLiteral("no/such/dir/x.png"));
    EXPECT_EQ(
        RenderCommand::run({QStringLiteral("--scene"), QStringLiteral("Holi"),
                            QStringLiteral("--time"), QStringLiteral("1"), QStringLiteral("--size"),
                            QStringLiteral("16x16"), QStringLiteral("-o"), missingDir}),
        2);
    EXPECT_FALSE(QFile::exists(missingDir));

    const QString out = dir.filePath(QStringLiteral("never.png"));
    EXPECT_EQ(
        RenderCommand::run({QStringLiteral("--scene"), QStringLiteral("Nope"),
                            QStringLiteral("--time"), QStringLiteral("1"), QStringLiteral("--size"),
                            QStringLiteral("16x16"), QStringLiteral("-o"), out}),
        2);
    EXPECT_FALSE(QFile::exists(out));

    // A sequence into a path that is a file.
    QFile file(dir.filePath(QStringLiteral("plain")));
    // The empty file is created and closed so the path already exists as a file when the sequence
    // wants it as a directory.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(
        RenderCommand::run({QStringLiteral("--scene"), QStringLiteral("Holi"),
                            QStringLiteral("--time"), QStringLiteral("1"), QStringLiteral("--size"),
                            QStringLiteral("16x16"), QStringLiteral("--frames"),
                            QStringLiteral("2"), QStringLiteral("-o"), file.fileName()}),
        2);
}

// Renders three frames at 10 fps from 1 s, then 1.2 s on its own. Frames are numbered from 0, so
// frame-0002 is 1.0 + 2 × 0.1 = 1.2 s and must match pixel for pixel.
TEST_F(RenderCommandRun, FrameSequenceMatchesSingleRenders) {
    const QString seq = dir.filePath(QStringLiteral("seq"));
    ASSERT_EQ(RenderCommand::run(
                  {QStringLiteral("--scene"), QStringLiteral("Golden confetti throw"),
                   QStringLiteral("--time"), QStringLiteral("1"), QStringLiteral("--size"),
                   QStringLiteral("96x55"), QStringLiteral("--frames"), QStringLiteral("3"),
                   QStringLiteral("--fps"), QStringLiteral("10"), QStringLiteral("-o"), seq}),
              0);
    EXPECT_EQ(QDir(seq).entryList(QDir::Files).size(), 3);
    // Frame 2 of a 10 fps sequence from 1 s is the picture at 1.2 s.
    const QString single = dir.filePath(QStringLiteral("single.png"));
    ASSERT_EQ(RenderCommand::run({QStringLiteral("--scene"),
                                  QStringLiteral("Golden confetti throw"), QStringLiteral("--time"),
                                  QStringLiteral("1.2"), QStringLiteral("--size"),
                                  QStringLiteral("96x55"), QStringLiteral("-o"), single}),
              0);
    EXPECT_EQ(QImage(QDir(seq).filePath(QStringLiteral("frame-0002.png"))), QImage(single));
}

} // namespace

namespace {

// With --sheet a directory replaces -o, and the scene name becomes a lowercase hyphenated file
// name. The size checks only bound the result: wider than 2880 px and between 1100 and 1650 px
// tall. Each bad input (unknown scene, --time alongside --sheet, invalid currency) must return
// usageError.
TEST_F(RenderCommandRun, SheetWritesOneGridPerSceneAndRejectsBadInputWritingNothing) {
    const QString sheets = dir.filePath(QStringLiteral("sheets"));
    ASSERT_EQ(RenderCommand::run({QStringLiteral("--sheet"), sheets, QStringLiteral("--scene"),
                                  QStringLiteral("Colorful confetti throw")}),
              0);
    const QImage sheet(sheets + QStringLiteral("/colorful-confetti-throw.png"));
    ASSERT_FALSE(sheet.isNull());
    EXPECT_GT(sheet.width(), 3 * 960);
    EXPECT_GT(sheet.height(), 2 * 550);
    EXPECT_LT(sheet.height(), 3 * 550);

    const QString bad = dir.filePath(QStringLiteral("bad"));
    for (const QStringList& args :
         {QStringList{QStringLiteral("--sheet"), bad, QStringLiteral("--scene"),
                      QStringLiteral("Nope")},
          QStringList{QStringLiteral("--sheet"), bad, QStringLiteral("--time"),
                      QStringLiteral("2")},
          QStringList{QStringLiteral("--sheet"), bad, QStringLiteral("--scene"),
                      QStringLiteral("Holi"), QStringLiteral("--currency"),
                      QStringLiteral("XXX")}}) {
        EXPECT_EQ(RenderCommand::run(args), RenderCommand::usageError)
            << args.join(u' ').toStdString();
        // Checking the directory itself, not a file inside it, shows validation fails before
        // anything is created on disk.
        EXPECT_FALSE(QFileInfo::exists(bad));
    }
}

// runEnd gives the scene time where a run stops, or nullopt when it plays until stopped. Like
// buttons with L = 3 bursts at 5 and fades 2.25 s, ending at 7.25; Money making machine with L =
// 20 bursts at 17.75 and ends at 20.
TEST(RenderCommandSheet, TimedRunsEndWhereTheControllerStopsThem) {
    struct Case {
        const char* scene;
        std::optional<double> runLength;
        std::optional<double> end;
    } cases[] = {
        {"Holi", std::nullopt, 9},                      // its own nine seconds
        {"Holi", 4, 4},                                 // a chosen length wins
        {"Diwali", std::nullopt, std::nullopt},         // plays until stopped
        {"Like buttons", 3, 3 + 2.0 + 2.25},            // the pile bursts at L + 2, fades 2.25
        {"Money making machine", 20, 20 - 2.25 + 2.25}, // bursts 2.25 s before L
    };
    for (const Case& c : cases) {
        RenderCommand::Options o;
        o.scene = QString::fromUtf8(c.scene);
        o.runLength = c.runLength;
        EXPECT_EQ(RenderCommand::runEnd(o), c.end) << c.scene;
    }
}

} // namespace
