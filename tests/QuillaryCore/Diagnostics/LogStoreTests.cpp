#include "QuillaryCore/Diagnostics/LogStore.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;
using testsupport::readFile;
using testsupport::TempDir;

namespace {

LogLine lineAt(int hour, int minute, int second, int millis, LogLevel level, std::string component,
               std::string message, LogContext context = {}) {
    std::tm local{};
    local.tm_year = 124;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    auto date = std::chrono::system_clock::from_time_t(std::mktime(&local)) + std::chrono::milliseconds(millis);
    return LogLine{date, level, std::move(component), std::move(message), std::move(context)};
}

}  // namespace

TEST(LogLine, FormatsTimeLevelComponentAndContext) {
    EXPECT_EQ(lineAt(14, 3, 7, 250, LogLevel::warn, "Queue", "Claim failed", {{"guid", "abc"}}).formatted(),
              "14:03:07.250 [WARN] [Queue] Claim failed guid=abc");
    EXPECT_EQ(lineAt(0, 0, 0, 5, LogLevel::info, "A", "no context").formatted(), "00:00:00.005 [INFO] [A] no context");
    EXPECT_EQ(lineAt(1, 2, 3, 0, LogLevel::debug, "A", "m", {{"k", "v"}, {"k", "w"}}).formatted(),
              "01:02:03.000 [DEBUG] [A] m k=v k=w");
}

TEST(LogLevel, ParsesOnlyTheUpperCaseWords) {
    EXPECT_EQ(logLevelFromRawValue("WARN"), LogLevel::warn);
    EXPECT_EQ(logLevelFromRawValue("ERROR"), LogLevel::error);
    EXPECT_FALSE(logLevelFromRawValue("warn"));
    EXPECT_FALSE(logLevelFromRawValue("Error"));
    EXPECT_FALSE(logLevelFromRawValue(""));
}

TEST(LogStore, KeepsTheNewestLinesAndCountsEveryChange) {
    TempDir dir;
    LogStore store(3, LogStore::defaultMaxFileSizeBytes, dir / "logs/quillary.log");
    for (int i = 0; i < 4; ++i) Log::info("T", "line " + std::to_string(i), {}, store);
    auto lines = store.snapshot();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.front().message, "line 1");
    EXPECT_EQ(store.generation(), 4);
    store.clear();
    EXPECT_EQ(store.generation(), 5);
    EXPECT_TRUE(store.snapshot().empty());
    EXPECT_EQ(readFile(store.fileURL()), "");
}

TEST(LogStore, AppendsToTheLinesOfEarlierRuns) {
    TempDir dir;
    auto file = dir / "quillary.log";
    testsupport::writeFile(file, "earlier\n");
    LogStore store(10, LogStore::defaultMaxFileSizeBytes, file);
    Log::error("T", "now", {}, store);
    std::string content = readFile(file);
    EXPECT_EQ(content.rfind("earlier\n", 0), 0u);
    EXPECT_NE(content.find("[ERROR] [T] now\n"), std::string::npos);
}

TEST(LogStore, RotatesOnlyOnceTheFileIsPastTheLimit) {
    TempDir dir;
    auto file = dir / "quillary.log";
    auto rotated = dir / "quillary.log.1";
    const std::int64_t limit = 100;
    testsupport::writeFile(file, std::string(limit, 'x'));
    testsupport::writeFile(rotated, "older generation");
    LogStore store(10, limit, file);

    Log::info("T", "a", {}, store);  // exactly at the limit: no rotation yet
    EXPECT_EQ(readFile(rotated), "older generation");
    std::string grown = readFile(file);
    EXPECT_GT(static_cast<std::int64_t>(grown.size()), limit);

    Log::info("T", "b", {}, store);  // past the limit: rotate, then write
    EXPECT_EQ(readFile(rotated), grown);
    std::string fresh = readFile(file);
    EXPECT_NE(fresh.find("[INFO] [T] b\n"), std::string::npos);
    EXPECT_EQ(fresh.find('\n'), fresh.size() - 1);
}

TEST(LogStore, KeepsLinesInMemoryWhenTheFileCannotOpen) {
    TempDir dir;
    testsupport::writeFile(dir / "blocker", "a file where the folder should be");
    LogStore store(10, 100, dir / "blocker/quillary.log");
    Log::info("T", "kept", {}, store);
    EXPECT_EQ(store.snapshot().size(), 1u);
}

TEST(LogStore, SnapshotStringJoinsLinesWithoutTrailingBreak) {
    TempDir dir;
    LogStore store(10, 1000, dir / "q.log");
    EXPECT_EQ(store.snapshotString(), "");
    Log::info("T", "one", {}, store);
    Log::info("T", "two", {}, store);
    std::string text = store.snapshotString();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    EXPECT_NE(text.back(), '\n');
}

TEST(LogStore, ExportOfAnEmptyStore) {
    TempDir dir;
    LogStore store(10, 1000, dir / "q.log");
    std::string text = store.copyPayload(false, std::nullopt, std::string());
    EXPECT_EQ(text.rfind("=== Quillary Diagnostic Log ===\nApp:     Quillary v2\nLinux:   ", 0), 0u);
    EXPECT_NE(text.find("\nEntries: 0\n"), std::string::npos);
    EXPECT_EQ(text.find("Levels:"), std::string::npos);
    EXPECT_EQ(text.find("Mode:"), std::string::npos);
    EXPECT_EQ(text.find("System Snapshot"), std::string::npos);
    const std::string tail = "\n================================\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(LogStore, RedactedExportHidesAddressesPathsAndSensitiveValues) {
    TempDir dir;
    LogStore store(10, 100000, dir / "q.log");
    Log::info("Feed", "fetched https://example.com/feed.xml into ~/Downloads/x.mp3 now",
              {{"Title", "My Show"}, {"URL", "https://a.b"}, {"note", "mail ME@EXAMPLE.COM"}}, store);
    Log::warn("Files", "moved /home/alice/Music/a.mp3 and /root/secret.txt", {{"count", "2"}}, store);
    Log::error("Files", "opened /Users/bob/x and file:///tmp/y", {}, store);

    std::string text = store.copyPayload(true, std::string("app"), std::string("Home: /home/alice/data"));
    EXPECT_EQ(text.rfind("=== System Snapshot ===\nHome: <redacted-path>\n========================\n\n", 0), 0u);
    EXPECT_NE(text.find("\nMode:    app"), std::string::npos);
    EXPECT_NE(text.find("\nLevels:  INFO=1 WARN=1 ERROR=1\n"), std::string::npos);
    EXPECT_NE(text.find("fetched <redacted-url> into <redacted-path> now Title=<redacted> URL=<redacted> note=mail [email]"),
              std::string::npos);
    EXPECT_NE(text.find("moved <redacted-path> and <redacted-path> count=2"), std::string::npos);
    EXPECT_NE(text.find("opened <redacted-path> and <redacted-path>"), std::string::npos);
    for (const char* leaked : {"alice", "bob", "example.com", "EXAMPLE", "secret.txt", "My Show"}) {
        EXPECT_EQ(text.find(leaked), std::string::npos) << leaked;
    }
}
