// Widgets need a QApplication before any test runs; the offscreen platform draws them.
#include <QApplication>
#include <gtest/gtest.h>

#include "ui/Gallery.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    jubrix::applyAppearance();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
