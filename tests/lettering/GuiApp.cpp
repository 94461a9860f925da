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
