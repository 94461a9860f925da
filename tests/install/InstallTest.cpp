// An installed prefix works on its own: the program in bin/ finds the resources tree in
// share/jubrix/ relative to itself, and the desktop entry and icons are where launchers look.

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An exitCode of -1 means the program timed out (a default Result) or did not exit normally; out
// and err are empty after a timeout.
struct Result {
    int exitCode = -1;
    QByteArray out, err;
};

// Runs the program with a cleaned copy of the environment and waits up to 120 seconds for it to
// finish.
Result runProgram(const QString& program, const QStringList& args, const QString& cwd = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the program's own search may find the resources.
    env.remove(QStringLiteral("JUBRIX_RESOURCES"));
    // With no display variables and Qt's offscreen platform, the program runs without any display
    // server.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    if (!cwd.isEmpty())
        p.setWorkingDirectory(cwd);
    p.start(program, args);
    // On a timeout the process is killed and waited for before returning, so QProcess is not
    // destroyed while the process is still running.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    // A crash maps to -1 whatever exit code QProcess reports, so the caller's check for 0 cannot
    // pass by chance.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// Renders a frame of a scene that is mostly artwork, so a program that misses its resources
// draws a visibly different picture.
QImage renderWith(const QString& program, const QString& out, const QString& cwd = {}) {
    // Renders one 320x184 frame of the revenue milestone scene at 3 seconds into the file `out`.
    const Result r = runProgram(program,
                                {QStringLiteral("render"), QStringLiteral("--scene"),
                                 QStringLiteral("Revenue milestone"), QStringLiteral("--time"),
                                 QStringLiteral("3"), QStringLiteral("--size"),
                                 QStringLiteral("320x184"), QStringLiteral("-o"), out},
                                cwd);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void. A failed run still returns, and callers check the image for null.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Both renders are converted to one pixel format, so the == comparisons in the tests compare
    // pixels.
    return QImage(out).convertToFormat(QImage::Format_ARGB32);
}

// Installs the build once per suite into a temporary prefix, and every test reads from that
// prefix.
class InstalledPrefix : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Heap-allocated because it is a static member; TearDownTestSuite deletes it, which
        // removes the whole temporary tree.
        dir = new QTemporaryDir;
        ASSERT_TRUE(dir->isValid());
        prefix = dir->filePath(QStringLiteral("usr"));
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        // Runs the install step of the build directory into the prefix, with both channels merged
        // so a failure message carries the tool's whole output.
        install.start(QStringLiteral(JUBRIX_CMAKE),
                      {QStringLiteral("--install"), QStringLiteral(JUBRIX_BUILD_DIR),
                       QStringLiteral("--prefix"), prefix});
        ASSERT_TRUE(install.waitForFinished(300000));
        // Recorded before the assert, because a failed ASSERT in SetUpTestSuite only leaves this
        // function and the tests still run. SetUp then fails each test on this flag.
        installed = install.exitCode() == 0;
        ASSERT_TRUE(installed) << install.readAll().toStdString();
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(installed); }

    static QString at(const QString& relative) { return prefix + u'/' + relative; }
    static QString program() { return at(QStringLiteral("bin/jubrix")); }

    static inline QTemporaryDir* dir = nullptr;
    static inline QString prefix;
    static inline bool installed = false;
};

// Walks the build tree's resources recursively and expects each file at the same relative path
// under share/jubrix, with the same size. The contents are not compared.
TEST_F(InstalledPrefix, ShipsEveryResourceOfTheBuildTree) {
    const QDir built(QStringLiteral(JUBRIX_TEST_RESOURCES));
    QDirIterator it(built.path(), QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QFileInfo source(it.next());
        const QString relative = built.relativeFilePath(source.filePath());
        if (relative == QLatin1String("Info.json"))
            continue; // checked below: the build's own copy is installed
        const QFileInfo copy(at(QStringLiteral("share/jubrix/") + relative));
        EXPECT_TRUE(copy.isFile()) << relative.toStdString();
        EXPECT_EQ(copy.size(), source.size()) << relative.toStdString();
        ++files;
    }
    // Guards against passing with an empty build tree, where the loop above would check nothing.
    EXPECT_GT(files, 0) << "the build tree's resources are empty";
    // These three folders must exist in the prefix even if the walk above found no file inside
    // them.
    for (const char* folder : {"Sound", "Turntables", "Lottie"})
        EXPECT_TRUE(QFileInfo(at(QStringLiteral("share/jubrix/") + QLatin1String(folder))).isDir())
            << folder;
}

TEST_F(InstalledPrefix, InfoDictionaryCarriesTheProjectVersion) {
    QFile f(at(QStringLiteral("share/jubrix/Info.json")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject info = QJsonDocument::fromJson(f.readAll()).object();
    // The install step must write the project version into its own Info.json, which is why that
    // file was skipped in the walk above.
    EXPECT_EQ(info.value(QStringLiteral("CFBundleShortVersionString")).toString(),
              QStringLiteral(JUBRIX_VERSION));
    EXPECT_TRUE(info.value(QStringLiteral("NSHumanReadableCopyright")).isString());
}

TEST_F(InstalledPrefix, DesktopEntryAndIconsAreInTheXdgPlaces) {
    QFile entry(at(QStringLiteral("share/applications/jubrix.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(u'\n');
    // The group header must be the very first line of the desktop entry.
    EXPECT_EQ(lines.value(0), QStringLiteral("[Desktop Entry]"));
    // These checks match whole lines, so a line such as "Exec=jubrix %U" would fail.
    EXPECT_TRUE(lines.contains(QStringLiteral("Exec=jubrix")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Icon=jubrix")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Type=Application")));

    EXPECT_TRUE(
        QFileInfo(at(QStringLiteral("share/icons/hicolor/scalable/apps/jubrix.svg"))).isFile());
    // Each raster icon must load and have exactly its nominal size.
    for (int size : {16, 32, 48, 128, 256}) {
        const QString path =
            at(QStringLiteral("share/icons/hicolor/%1x%1/apps/jubrix.png").arg(size));
        const QImage icon(path);
        ASSERT_FALSE(icon.isNull()) << path.toStdString();
        EXPECT_EQ(icon.size(), QSize(size, size)) << path.toStdString();
        // Drawn, not blank: the centre of the mark is opaque and a corner is clear.
        EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255) << size;
        // The top-left corner pixel must be fully transparent.
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << size;
    }
}

TEST_F(InstalledPrefix, ListsTheCatalogueFromThePrefix) {
    const Result installedList = runProgram(program(), {QStringLiteral("list")});
    ASSERT_EQ(installedList.exitCode, 0) << installedList.err.toStdString();
    const QStringList lines = QString::fromUtf8(installedList.out).split(u'\n', Qt::SkipEmptyParts);
    // Expects exactly 79 non-empty lines, the first one tab-separated.
    EXPECT_EQ(lines.size(), 79);
    EXPECT_TRUE(lines.value(0).contains(u'\t'));
    const Result builtList =
        runProgram(QStringLiteral(JUBRIX_BUILT_PROGRAM), {QStringLiteral("list")});
    // The installed and the built program must print byte-identical lists, so the prefix's
    // resources give the same catalogue.
    EXPECT_EQ(installedList.out, builtList.out);
}

TEST_F(InstalledPrefix, RendersWithTheInstalledResources) {
    // Run from an unrelated folder: the search is relative to the program, not the working folder.
    const QString elsewhere = dir->filePath(QStringLiteral("elsewhere"));
    // Runs from a fresh folder unrelated to the prefix, so only a search relative to the program
    // can find the resources.
    QDir().mkpath(elsewhere);
    const QImage fromPrefix =
        renderWith(program(), dir->filePath(QStringLiteral("installed.png")), elsewhere);
    const QImage fromBuild = renderWith(QStringLiteral(JUBRIX_BUILT_PROGRAM),
                                        dir->filePath(QStringLiteral("built.png")));
    ASSERT_FALSE(fromPrefix.isNull());
    EXPECT_EQ(fromPrefix.size(), QSize(320, 184));
    EXPECT_TRUE(fromPrefix == fromBuild) << "the installed program drew a different frame";

    // The same program with no resources beside it draws something else, so the comparison
    // above shows that the prefix's tree was found.
    const QString lonely = dir->filePath(QStringLiteral("lonely"));
    QDir().mkpath(lonely);
    // A lone copy of the installed program with no share/ beside it, used as the case that cannot
    // find the resources.
    ASSERT_TRUE(QFile::copy(program(), lonely + QStringLiteral("/jubrix")));
    const QImage bare =
        renderWith(lonely + QStringLiteral("/jubrix"), dir->filePath(QStringLiteral("bare.png")));
    ASSERT_FALSE(bare.isNull());
    // If this frame matched, equal frames above would not show that the prefix's resources were
    // found.
    EXPECT_FALSE(bare == fromPrefix);
}

} // namespace
