// The resources tree with one file broken at a time: truncated, emptied, overwritten with
// garbage, replaced by a file of another kind under its name, or missing. Every scene that uses
// the file draws from such a tree exactly as it draws without the file (the broken element is
// left out, nothing half-decoded is shown), nothing crashes, no sanitizer reports, and a failed
// load is not tried again on the next frame.
//
// ./test runs a sample: one file of each loader with the scenes that use it. Every file of the
// tree with every scene (about half an hour under the sanitisers):
//   build/dev/bin/test_brokenresources --all

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

namespace {

enum class Breakage { truncated, empty, garbage, wrongKind, missing };

const char* nameOf(Breakage b) {
    switch (b) {
    case Breakage::truncated:
        return "truncated";
    case Breakage::empty:
        return "zero bytes";
    case Breakage::garbage:
        return "garbage";
    case Breakage::wrongKind:
        return "wrong kind";
    case Breakage::missing:
        return "missing";
    }
    return "";
}

QString sourceRoot() {
    return QFileInfo(QStringLiteral(JUBRIX_TEST_RESOURCES)).canonicalFilePath();
}

QByteArray pngBytes() {
    QImage img(24, 16, QImage::Format_ARGB32);
    img.fill(QColor(200, 40, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// Content of another kind than the file's own: a PNG where vector art, a sheet, a clip or a
// sound belongs, and a small SVG where a PNG belongs.
QByteArray otherKind(const QString& suffix) {
    if (suffix == u"png")
        return QByteArrayLiteral(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"40\">"
            "<rect width=\"40\" height=\"40\" fill=\"#f0f\"/></svg>");
    return pngBytes();
}

QByteArray brokenBytes(Breakage b, const QByteArray& original, const QString& suffix) {
    switch (b) {
    case Breakage::truncated:
        return original.left(original.size() / 2);
    case Breakage::empty:
        return {};
    case Breakage::garbage: {
        QByteArray bytes(std::min<qsizetype>(original.size(), 64 * 1024), Qt::Uninitialized);
        quint32 x = 0x9e3779b9u;
        for (char& c : bytes) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x);
        }
        return bytes;
    }
    case Breakage::wrongKind:
        return otherKind(suffix);
    case Breakage::missing:
        break;
    }
    return {};
}

QStringList filesOf(const QString& root) {
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(root).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// A copy of the tree (links to the shipped files) with `broken` broken in way `b`; none for the
// untouched tree.
bool buildTree(const QString& into, const QString& broken, std::optional<Breakage> b) {
    const QString root = sourceRoot();
    for (const QString& file : filesOf(root)) {
        const QString target = into + u'/' + file;
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            return false;
        if (file != broken || !b) {
            if (!QFile::link(root + u'/' + file, target))
                return false;
            continue;
        }
        if (*b == Breakage::missing)
            continue;
        QFile in(root + u'/' + file);
        QFile out(target);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            return false;
        out.write(brokenBytes(*b, in.readAll(), QFileInfo(file).suffix().toLower()));
    }
    return true;
}

struct Render {
    bool ok = false;
    QString failure;
    QMap<QString, QString> frames; // "scene time" -> hash
    std::optional<bool> soundDecoded;
};

Render render(const QString& root, const QStringList& scenes, const QString& sound) {
    Render r;
    QStringList args{root};
    if (!sound.isEmpty())
        args << QStringLiteral("--sound") << sound;
    args << scenes;
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QStringLiteral(JUBRIX_BROKEN_RENDER), args);
    if (!child.waitForFinished(20 * 60 * 1000)) {
        child.kill();
        child.waitForFinished();
        r.failure = QStringLiteral("the renderer did not finish");
        return r;
    }
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const QString err = QString::fromUtf8(child.readAllStandardError());
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        r.failure = QStringLiteral("the renderer failed (exit %1):\n%2")
                        .arg(child.exitCode())
                        .arg(err.right(4000));
        return r;
    }
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList part = line.split(u' ');
        if (part[0] == u"frame" && part.size() == 4)
            r.frames.insert(part[1] + u' ' + part[2], part[3]);
        else if (part[0] == u"sound" && part.size() == 2)
            r.soundDecoded = part[1] == u"decoded";
        else if (part[0] == u"stall" || part[0] == u"unsteady")
            r.failure += line + u'\n';
    }
    r.ok = r.failure.isEmpty();
    return r;
}

// Breaks `file` every way in turn and renders `scenes` (all when empty) from each tree.
void breakEveryWay(const QString& file, const QStringList& scenes, bool sceneUsesFile) {
    const QString sound = file.startsWith(u"Sound/") || file.endsWith(u".wav") ? file : QString();
    std::map<Breakage, Render> renders;
    for (Breakage b : {Breakage::missing, Breakage::truncated, Breakage::empty, Breakage::garbage,
                       Breakage::wrongKind}) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(buildTree(dir.path(), file, b)) << file.toStdString();
        renders[b] = render(dir.path(), scenes, sound.isEmpty() ? QString() : dir.filePath(sound));
        const Render& r = renders[b];
        EXPECT_TRUE(r.ok) << file.toStdString() << " " << nameOf(b) << ": "
                          << r.failure.toStdString();
        if (!r.ok)
            continue;
        if (!sound.isEmpty() && b != Breakage::truncated) { // half a sound may still play
            EXPECT_EQ(r.soundDecoded, std::optional<bool>(false))
                << file.toStdString() << " " << nameOf(b);
        }
        if (b == Breakage::missing)
            continue;
        // Drawn exactly as without the file.
        const Render& without = renders[Breakage::missing];
        for (auto it = r.frames.cbegin(); it != r.frames.cend(); ++it)
            EXPECT_EQ(it.value(), without.frames.value(it.key()))
                << file.toStdString() << " " << nameOf(b) << ": " << it.key().toStdString()
                << " differs from the frame drawn without the file";
        EXPECT_EQ(r.frames.keys(), without.frames.keys());
    }
    if (sceneUsesFile && !scenes.isEmpty()) {
        // The sample means something only if its scenes do draw the file.
        QTemporaryDir dir;
        ASSERT_TRUE(buildTree(dir.path(), file, std::nullopt));
        const Render whole = render(dir.path(), scenes, QString());
        ASSERT_TRUE(whole.ok) << whole.failure.toStdString();
        EXPECT_TRUE(whole.frames != renders[Breakage::missing].frames)
            << file.toStdString() << " makes no difference to its scenes";
    }
}

struct Sample {
    const char* file;
    QStringList scenes;
};

void PrintTo(const Sample& s, std::ostream* os) {
    *os << s.file;
}

class BrokenResource : public ::testing::TestWithParam<Sample> {};

TEST_P(BrokenResource, IsLeftOutAsIfMissing) {
    const Sample& s = GetParam();
    ASSERT_TRUE(QFileInfo::exists(sourceRoot() + u'/' + QString::fromLatin1(s.file))) << s.file;
    breakEveryWay(QString::fromLatin1(s.file), s.scenes, !s.scenes.isEmpty());
}

// One file per loader: vector artwork, the flame strip, a sprite sheet, a clip, the strokes file
// and a sound; and artwork whose absence changes more than its own picture: a lantern's glows go
// with it, Hanami draws its own branch in place of the image, and a hanging lamp's cord, glows and
// flame and a candle's glow and flame go with their pictures.
INSTANTIATE_TEST_SUITE_P(
    Sample, BrokenResource,
    ::testing::Values(Sample{"winner-drum.svg", {QStringLiteral("Winner announcement")}},
                      Sample{"palace-octagon.svg", {QStringLiteral("Palace lanterns")}},
                      Sample{"cherry-blossom-1.svg", {QStringLiteral("Hanami")}},
                      Sample{"diwali-blue.svg", {QStringLiteral("Kandil and hanging diyas")}},
                      Sample{"ofrenda-flame.svg", {QStringLiteral("Candlelit calavera")}},
                      Sample{"flame-frames.png", {QStringLiteral("Diwali")}},
                      Sample{
                          "Turntables/ribbon-gift.webp",
                          {QStringLiteral("Ribbon gifts"), QStringLiteral("New Year countdown")}},
                      Sample{"Lottie/orange-cat.json", {QStringLiteral("Orange balloon cat")}},
                      Sample{"winner-strikes.json", {QStringLiteral("Winner announcement")}},
                      Sample{"Sound/Birthday glow.m4a", {}}),
    [](const ::testing::TestParamInfo<Sample>& info) {
        QString name = QFileInfo(QString::fromLatin1(info.param.file)).completeBaseName();
        name.replace(u'-', u'_').replace(u' ', u'_');
        return name.toStdString();
    });

// strace writes bytes outside ASCII as octal escapes ("Santa\342\200\231s sleigh").
QString unescaped(const QString& traced) {
    const QByteArray in = traced.toLatin1();
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] >= '0' && in[i + 1] <= '7') {
            out.append(char(in.mid(i + 1, 3).toInt(nullptr, 8)));
            i += 3;
        } else if (in[i] == '\\' && i + 1 < in.size()) {
            out.append(in[++i]);
        } else {
            out.append(in[i]);
        }
    }
    return QString::fromUtf8(out);
}

// Which scenes read which file, from a trace of the files the renderer opens while it draws every
// scene from the whole tree (the renderer names each scene with a lookup before drawing it).
// Files read once per process (the flame strip, the strokes) count for the first scene only.
std::map<QString, QStringList> scenesByFile(QString& firstScene) {
    std::map<QString, QStringList> byFile;
    QTemporaryDir dir;
    if (!dir.isValid() || !buildTree(dir.path(), {}, std::nullopt))
        return byFile;
    const QString log = dir.filePath(QStringLiteral("trace.log"));
    QProcess trace;
    // LeakSanitizer cannot run under ptrace; the traced survey only maps files to scenes.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    trace.setProcessEnvironment(env);
    trace.start(
        QStringLiteral("strace"),
        {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"),
         QStringLiteral("trace=openat,newfstatat,statx,stat,lstat,access,faccessat,faccessat2"),
         QStringLiteral("-o"), log, QStringLiteral(JUBRIX_BROKEN_RENDER), dir.path(),
         QStringLiteral("--survey")});
    if (!trace.waitForFinished(60 * 60 * 1000) || trace.exitCode() != 0)
        return byFile;
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return byFile;
    const QString prefix = dir.path() + u'/';
    const QString marker = prefix + QStringLiteral(".scene/");
    QString scene;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const qsizetype start = line.indexOf(u'"');
        const qsizetype end = start < 0 ? -1 : line.indexOf(u'"', start + 1);
        if (end < 0)
            continue;
        const QString path = unescaped(line.mid(start + 1, end - start - 1));
        if (path.startsWith(marker)) {
            scene = path.mid(marker.size());
            if (firstScene.isEmpty())
                firstScene = scene;
        } else if (path.startsWith(prefix) && !scene.isEmpty()) {
            QStringList& scenes = byFile[path.mid(prefix.size())];
            if (!scenes.contains(scene))
                scenes.append(scene);
        }
    }
    return byFile;
}

// Registered only with --all, so that the ordinary run lists no skipped test.
void everyBrokenResource() {
    QString firstScene;
    const auto byFile = scenesByFile(firstScene);
    ASSERT_FALSE(byFile.empty()) << "no trace of the files the scenes read (is strace installed?)";
    for (const QString& file : filesOf(sourceRoot())) {
        const auto it = byFile.find(file);
        // A file no scene reads is still broken under a scene that builds the artwork table.
        const QStringList scenes = it != byFile.end() ? it->second : QStringList{firstScene};
        std::printf("%s: %s\n", qPrintable(file), qPrintable(scenes.join(QStringLiteral(", "))));
        std::fflush(stdout);
        breakEveryWay(file, scenes, false);
    }
}

class EveryFile : public ::testing::Test {
    void TestBody() override { everyBrokenResource(); }
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--all") == 0) {
            ::testing::RegisterTest("EveryBrokenResource", "IsLeftOutAsIfMissing", nullptr, nullptr,
                                    __FILE__, __LINE__,
                                    []() -> ::testing::Test* { return new EveryFile; });
            ::testing::GTEST_FLAG(filter) = "EveryBrokenResource.*";
        }
    return RUN_ALL_TESTS();
}
