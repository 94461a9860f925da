#pragma once
// What the fuzz harnesses share: a rule breach prints what broke and aborts, so that libFuzzer
// keeps the input and the seed replay fails; a reader of typed values from the input.

#include <QGuiApplication>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace jubrix::fuzz {

[[noreturn]] inline void breach(const char* rule, const QString& detail = {}) {
    std::fprintf(stderr, "rule broken: %s\n  %s\n", rule, detail.toUtf8().constData());
    std::abort();
}

inline void check(bool holds, const char* rule, const QString& detail = {}) {
    if (!holds)
        breach(rule, detail);
}

// Fonts and the SVG renderer need a GUI application; the offscreen one needs no display.
inline void guiApplication() {
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

// Takes typed values off the front of a fuzz input; past its end every value reads as zero.
struct Reader {
    const std::uint8_t* p;
    const std::uint8_t* end;
    bool more() const { return p < end; }
    std::uint8_t byte() { return p < end ? *p++ : 0; }
    template <typename T> T raw() {
        T v{};
        const std::size_t n = std::min<std::size_t>(sizeof v, std::size_t(end - p));
        std::memcpy(&v, p, n);
        p += n;
        return v;
    }
    QString text() {
        const std::size_t n = std::min<std::size_t>(byte(), std::size_t(end - p));
        const QString s = QString::fromUtf8(reinterpret_cast<const char*>(p), qsizetype(n));
        p += n;
        return s;
    }
};

} // namespace jubrix::fuzz
