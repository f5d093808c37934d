#include "TidewaterAudio/Shared/AppLogger.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TidewaterAudio/Shared/UnifiedLog.hpp"

namespace {

using tidewater::AppLogger;
using tidewater::UnifiedLog;
using testing::MatchesRegex;

struct Record {
    UnifiedLog::Type type;
    std::string subsystem;
    std::string category;
    std::string message;
};

class AppLoggerTest : public testing::Test {
protected:
    AppLoggerTest() {
        UnifiedLog::setDestination([this](UnifiedLog::Type type, const std::string& subsystem,
                                          const std::string& category, const std::string& message) {
            records.push_back({type, subsystem, category, message});
        });
    }
    ~AppLoggerTest() override { UnifiedLog::setDestination({}); }
    std::vector<Record> records;
};

TEST_F(AppLoggerTest, OnlyWarningsAndAboveReachStandardError) {
    const AppLogger logger("DownloadUtils");
    testing::internal::CaptureStderr();
    logger.debug("quiet");
    logger.info("quiet");
    logger.notice("noted");
    logger.warning("careful");
    logger.fault("");
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_THAT(console, MatchesRegex(R"(\[[0-9][0-9]:[0-9][0-9]:[0-9][0-9]\.[0-9][0-9][0-9]\] \[WARN\] )"
                                      R"(\[TidewaterAudio\.DownloadUtils\] careful.)"
                                      R"(\[[0-9:.]+\] \[FAULT\] \[TidewaterAudio\.DownloadUtils\] .)"));
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[2].type, UnifiedLog::Type::defaultType);
    EXPECT_EQ(records[3].type, UnifiedLog::Type::error);
    EXPECT_EQ(records[4].type, UnifiedLog::Type::fault);
}

TEST_F(AppLoggerTest, TheDefaultSubsystemIsReadWhenALoggerIsMade) {
    const AppLogger before("A");
    AppLogger::setDefaultSubsystem("com.example.other");
    const AppLogger after("B");
    AppLogger::setDefaultSubsystem("com.tidewaterinference");
    EXPECT_EQ(before.subsystem(), "com.tidewaterinference");
    EXPECT_EQ(after.subsystem(), "com.example.other");
    const AppLogger custom("sub", "Cat");
    testing::internal::CaptureStderr();
    custom.error("x");
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("] [ERROR] [TidewaterAudio.Cat] x\n"));
}

TEST_F(AppLoggerTest, AClosedStandardErrorFallsBackToStandardOutput) {
    testing::internal::CaptureStdout();
    const int saved = ::dup(STDERR_FILENO);
    ::close(STDERR_FILENO);
    AppLogger("X").warning("lost");
    const std::string out = testing::internal::GetCapturedStdout();
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    EXPECT_THAT(out, testing::StartsWith("Failed to write to stderr: "));
}

TEST(AppLoggerLevel, RawValuesZeroToFive) {
    EXPECT_EQ(AppLogger::level(3), AppLogger::Level::warning);
    EXPECT_FALSE(AppLogger::level(6));
    EXPECT_FALSE(AppLogger::level(-1));
}

}  // namespace
