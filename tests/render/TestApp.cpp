#include "TestApp.h"

#include <QGuiApplication>
#include <memory>

namespace jubrix::rendertest {

void ensureGuiApp() {
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_render";
    static char* argv[] = {name, nullptr};
    // Destroyed at exit, so that the font caches it owns are released before the leak check.
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace jubrix::rendertest
