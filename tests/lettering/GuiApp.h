#pragma once
// Fonts and the text engine need a QGuiApplication; tests share one (offscreen platform).

namespace jubrix::testing {
void ensureGuiApp();
}
