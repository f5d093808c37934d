#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HollowfenCore/Logging/Logging.hpp"

namespace hollowfen {
namespace {

using Level = Logging::LogLevel;
using Type = Logging::LogType;

// The logger is one per process: each test starts from the state a new
// process has and leaves it so.
class HollowfenLogging : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        Logging::updateLogLevel(Level::none);
        Logging::updateCallback(nullptr);
    }
    void capture() {
        Logging::updateCallback([this](const std::string& line) { lines.push_back(line); });
    }
    std::vector<std::string> lines;
};

TEST_F(HollowfenLogging, OffUntilALevelIsSet) {
    capture();
    EXPECT_FALSE(Logging::shared().isLoggingEnabled());
    Logging::error("dropped");
    EXPECT_TRUE(lines.empty());
    Logging::updateLogLevel(Level::debug);
    EXPECT_TRUE(Logging::shared().isLoggingEnabled());
}

TEST_F(HollowfenLogging, LevelFiltersByType) {
    capture();
    Logging::updateLogLevel(Level::info);
    auto& log = Logging::shared();
    log.log(Type::debug, " ", "", "debug");
    log.log(Type::info, " ", "", "info");
    log.log(Type::error, " ", "", "error");
    log.log(Type::defaultType, " ", "", "default");
    log.log(Type::fault, " ", "", "fault");
    EXPECT_EQ(lines, (std::vector<std::string>{"info", "error", "default", "fault"}));
    Logging::updateLogLevel(Level::error);
    lines.clear();
    log.log(Type::defaultType, " ", "", "default");
    EXPECT_TRUE(lines.empty());
}

TEST_F(HollowfenLogging, EnabledForLevel) {
    Logging::updateLogLevel(Level::error);
    EXPECT_FALSE(Logging::shared().isLoggingEnabled(Level::info));
    EXPECT_TRUE(Logging::shared().isLoggingEnabled(Level::error));
    EXPECT_TRUE(Logging::shared().isLoggingEnabled(Level::none));
}

TEST_F(HollowfenLogging, RawLevels) {
    EXPECT_EQ(Logging::logLevel(1), Level::debug);
    EXPECT_EQ(Logging::logLevel(4), Level::none);
    EXPECT_EQ(Logging::logLevel(0), std::nullopt);
    EXPECT_EQ(Logging::logLevel(5), std::nullopt);
}

TEST_F(HollowfenLogging, ItemsJoinedWithSeparatorAndTerminator) {
    capture();
    Logging::updateLogLevel(Level::debug);
    Logging::debug(1, "a", 2.5);
    Logging::shared().log(Type::info, ", ", "!", "x", "y");
    EXPECT_EQ(lines, (std::vector<std::string>{"1 a 2.5", "x, y!"}));
}

TEST_F(HollowfenLogging, MemoryLineOnlyAtDebug) {
    capture();
    Logging::updateLogLevel(Level::info);
    Logging::logCurrentMemoryUsage("before");
    EXPECT_TRUE(lines.empty());
    Logging::updateLogLevel(Level::debug);
    Logging::logCurrentMemoryUsage("before");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "before - Memory usage: " + std::to_string(Logging::getMemoryUsage()) + " MB");
    EXPECT_GT(Logging::getMemoryUsage(), 0u);
}

TEST_F(HollowfenLogging, TimingRow) {
    EXPECT_EQ(Logging::formatTimeWithPercentage(0.5, 10, 2000), "  500.00 ms /     10 runs (   50.00 ms/run) 25.00%");
    EXPECT_EQ(Logging::formatTimeWithPercentage(0.5, 0, 2000), "  500.00 ms /      0 runs (    0.00 ms/run) 25.00%");
}

}  // namespace
}  // namespace hollowfen
