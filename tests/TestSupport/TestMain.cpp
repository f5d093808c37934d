// Every test executable runs in a home folder of its own, so nothing a test
// does can reach the user's real data, cache or settings.
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/TestSupport/TestHome.hpp"

int main(int argc, char** argv) {
    const std::filesystem::path home = testsupport::installTemporaryHome();
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}
