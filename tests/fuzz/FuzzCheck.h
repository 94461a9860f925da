#pragma once
// What the fuzz harnesses share: a rule breach prints what broke and aborts, so that libFuzzer
// keeps the input and the seed replay fails.

#include <QGuiApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>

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

} // namespace jubrix::fuzz
