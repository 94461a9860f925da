#pragma once
// Fonts, image plugins and the render command need a GUI application; tests get one offscreen
// application for the whole program.

namespace jubrix::rendertest {
void ensureGuiApp();
}
