#include "GuiApp.h"

#include <QGuiApplication>
#include <memory>

namespace jubrix::testing {

void ensureGuiApp() {
    if (QGuiApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_lettering";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace jubrix::testing

// Letters a face lacks make Qt ask fontconfig for fallback faces; fontconfig keeps those answers
// in caches it frees only in FcFini, which Qt never calls. Not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
