// The interface tests run on Qt's offscreen platform, never on a display, in
// a temporary home of their own, with a font that a fresh Debian has
// (fonts-dejavu-core) so pictures come out the same on every machine.
#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QFont>
#include <gtest/gtest.h>

#include "tests/TestSupport/TestHome.hpp"

int main(int argc, char** argv) {
    const std::filesystem::path home = testsupport::installTemporaryHome();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_QPA_FONTDIR", "/usr/share/fonts/truetype/dejavu", 1);
    QApplication app(argc, argv);
    QApplication::setFont(QFont("DejaVu Sans"));
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}
