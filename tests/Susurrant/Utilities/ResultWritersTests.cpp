#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Susurrant/Utilities/WriteJSON.hpp"
#include "Susurrant/Utilities/WriteSRT.hpp"
#include "Susurrant/Utilities/WriteVTT.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace susurrant {
namespace {

using testsupport::readFile;

TranscriptionSegment segment(float start, float end, std::string text,
                             std::optional<std::vector<WordTiming>> words = std::nullopt) {
    TranscriptionSegment s;
    s.start = start;
    s.end = end;
    s.text = std::move(text);
    s.words = std::move(words);
    return s;
}

TranscriptionResult result(std::vector<TranscriptionSegment> segments) {
    return TranscriptionResult("", std::move(segments), "en", {}, std::nullopt);
}

TEST(ResultWritersTest, TimeStamps) {
    WriteSRT writer("/tmp");
    struct Case {
        float seconds;
        std::string subRip, webVTT;
    };
    const std::vector<Case> cases{
        {3661.5f, "01:01:01,500", "01:01:01.500"},
        {59.999f, "00:00:59,999", "00:59.999"},
        {2.07f, "00:00:02,069", "00:02.069"},
        {0.3f, "00:00:00,300", "00:00.300"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(writer.formatTime(c.seconds, true, ","), c.subRip);
        EXPECT_EQ(writer.formatTime(c.seconds, false, "."), c.webVTT);
    }
    EXPECT_EQ(writer.formatSegment(1, 0.3f, 2.07f, "Hello"), "1\n00:00:00,300 --> 00:00:02,069\nHello\n\n");
    EXPECT_EQ(writer.formatTiming(0.3f, 2.07f, "Hello"), "00:00.300 --> 00:02.069\nHello\n\n");
}

TEST(ResultWritersTest, AResultWithoutSegments) {
    testsupport::TempDir folder;
    auto empty = result({});
    auto srt = WriteSRT(folder.path().string()).write(empty, "talk");
    auto vtt = WriteVTT(folder.path().string()).write(empty, "talk");
    auto json = WriteJSON(folder.path().string()).write(empty, "talk");
    ASSERT_TRUE(srt.isSuccess() && vtt.isSuccess() && json.isSuccess());
    EXPECT_EQ(srt.value(), "file://" + (folder / "talk.srt").string());
    EXPECT_EQ(vtt.value(), "file://" + (folder / "talk.vtt").string());
    EXPECT_EQ(readFile(folder / "talk.srt"), "");
    EXPECT_EQ(readFile(folder / "talk.vtt"), "WEBVTT\n\n");
    auto coded = nlohmann::json::parse(readFile(folder / "talk.json"));
    EXPECT_TRUE(coded["segments"].empty());
    EXPECT_TRUE(coded["seekTime"].is_null());
    EXPECT_NE(readFile(folder / "talk.json").find("\n  "), std::string::npos);
}

TEST(ResultWritersTest, WordsBecomeCuesAndNumbersRunOn) {
    testsupport::TempDir folder;
    auto written = result({
        segment(0.0f, 1.0f, " No words here.", std::vector<WordTiming>{}),
        segment(1.0f, 2.5f, " Three words now",
                std::vector<WordTiming>{{" Three", {1}, 1.0f, 1.5f, 1}, {" words", {2}, 1.5f, 2.0f, 1}, {" now", {3}, 2.0f, 2.5f, 1}}),
        segment(3661.5f, 3662.0f, " Late."),
    });
    ASSERT_TRUE(WriteSRT(folder.path().string()).write(written, "talk").isSuccess());
    EXPECT_EQ(readFile(folder / "talk.srt"),
              "1\n00:00:00,000 --> 00:00:01,000\n No words here.\n\n"
              "2\n00:00:01,000 --> 00:00:01,500\n Three\n\n"
              "3\n00:00:01,500 --> 00:00:02,000\n words\n\n"
              "4\n00:00:02,000 --> 00:00:02,500\n now\n\n"
              "5\n01:01:01,500 --> 01:01:02,000\n Late.\n\n");
    ASSERT_TRUE(WriteVTT(folder.path().string()).write(written, "talk").isSuccess());
    EXPECT_EQ(readFile(folder / "talk.vtt"),
              "WEBVTT\n\n"
              "00:00.000 --> 00:01.000\n No words here.\n\n"
              "00:01.000 --> 00:01.500\n Three\n\n"
              "00:01.500 --> 00:02.000\n words\n\n"
              "00:02.000 --> 00:02.500\n now\n\n"
              "01:01:01.500 --> 01:01:02.000\n Late.\n\n");
    ASSERT_TRUE(WriteJSON(folder.path().string()).write(written, "talk").isSuccess());
    auto coded = nlohmann::json::parse(readFile(folder / "talk.json"));
    EXPECT_EQ(coded["segments"][1]["words"].size(), 3u);
}

TEST(ResultWritersTest, AMissingFolderFailsAndCreatesNothing) {
    testsupport::TempDir folder;
    auto missing = folder / "absent";
    std::vector<std::unique_ptr<ResultWriting>> writers;
    writers.push_back(std::make_unique<WriteSRT>(missing.string()));
    writers.push_back(std::make_unique<WriteVTT>(missing.string()));
    writers.push_back(std::make_unique<WriteJSON>(missing.string()));
    for (auto& writer : writers) {
        auto outcome = writer->write(result({segment(0, 1, "x")}), "talk");
        EXPECT_FALSE(outcome.isSuccess());
        EXPECT_FALSE(outcome.errorDescription().empty());
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// A folder in the file's place makes the final replace fail, as root too:
// what was there stays and no temporary file is left behind.
TEST(ResultWritersTest, AFailedWriteLeavesWhatWasThere) {
    testsupport::TempDir folder;
    testsupport::writeFile(folder / "talk.srt" / "earlier", "earlier");
    auto outcome = WriteSRT(folder.path().string()).write(result({segment(0, 1, "x")}), "talk");
    EXPECT_FALSE(outcome.isSuccess());
    EXPECT_EQ(readFile(folder / "talk.srt" / "earlier"), "earlier");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++entries;
    EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace susurrant
