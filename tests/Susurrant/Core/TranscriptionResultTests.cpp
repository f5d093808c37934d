#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "HollowfenCore/Logging/Logging.hpp"
#include "Susurrant/Core/DecodingFallback.hpp"
#include "Susurrant/Core/TranscriptionResult.hpp"
#include "Susurrant/Core/TranscriptionState.hpp"
#include "Susurrant/Utilities/JSONDecodingError.hpp"

namespace susurrant {
namespace {

using hollowfen::Logging;
using nlohmann::json;

TranscriptionSegment segment(std::int64_t id, float start, float end, std::string text) {
    TranscriptionSegment s;
    s.id = id;
    s.start = start;
    s.end = end;
    s.text = std::move(text);
    s.tokens = {50364, 440, 50400};
    s.tokenLogProbs = {{{50364, 0.0f}}, {{440, -0.25f}}, {{50400, -1.5f}}};
    s.temperature = 0.2f;
    s.avgLogprob = -0.5f;
    return s;
}

class LogCapture : public testing::Test {
protected:
    void SetUp() override {
        Logging::updateCallback([this](const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override {
        Logging::updateLogLevel(Logging::LogLevel::none);
        Logging::updateCallback(nullptr);
    }
    std::vector<std::string> lines;
};

TEST(TranscriptionSegmentTest, JSONRoundTripWithAndWithoutWords) {
    TranscriptionSegment plain = segment(3, 1.0f, 2.5f, " Hello there.");
    json coded = plain;
    EXPECT_FALSE(coded.contains("words"));
    EXPECT_EQ(coded["tokenLogProbs"][1], json({{"440", -0.25f}}));
    EXPECT_EQ(coded.get<TranscriptionSegment>(), plain);
    EXPECT_FALSE(coded.get<TranscriptionSegment>().words);

    TranscriptionSegment worded = plain;
    worded.words = std::vector<WordTiming>{{" Hello", {440}, 1.0f, 1.4f, 0.9f}, {" there.", {50400}, 1.4f, 2.5f, 0.8f}};
    json codedWords = worded;
    EXPECT_EQ(codedWords["words"][0]["word"], " Hello");
    EXPECT_EQ(codedWords.get<TranscriptionSegment>(), worded);

    codedWords["words"][0].erase("probability");
    EXPECT_THROW(codedWords.get<TranscriptionSegment>(), JSONDecodingError);
    coded.erase("noSpeechProb");
    EXPECT_THROW(coded.get<TranscriptionSegment>(), JSONDecodingError);
}

TEST(TranscriptionSegmentTest, EqualityHashingAndDuration) {
    TranscriptionSegment a = segment(0, 0.0f, 1.0f, "x");
    TranscriptionSegment b = a;
    b.start = -0.0f;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<TranscriptionSegment>{}(a), std::hash<TranscriptionSegment>{}(b));
    b.start = std::nanf("");
    EXPECT_NE(b, b);
    TranscriptionSegment backwards = segment(0, 3.0f, 2.0f, "x");
    EXPECT_EQ(backwards.duration(), -1.0f);
    WordTiming word{" a", {1}, 2.0f, 1.5f, 1};
    EXPECT_EQ(word.duration(), -0.5f);
}

TEST(TranscriptionSegmentTest, ContainsGoesByStartAlone) {
    std::vector<TranscriptionSegment> list{segment(0, 1.5f, 2.0f, "one"), segment(1, 2.0f, 3.0f, "two")};
    EXPECT_TRUE(containsSegment(list, segment(7, 1.5f, 9.0f, "other text")));
    EXPECT_FALSE(containsSegment(list, segment(7, std::nanf(""), 9.0f, "one")));
}

TEST(TranscriptionResultTest, SeekTimeIsNullInTheResultAndLeftOutOfTheStruct) {
    TranscriptionResult result("Hello there.", {segment(0, 0, 1, " Hello there.")}, "en", {}, std::nullopt);
    json coded = encodeTranscriptionResult(result);
    ASSERT_TRUE(coded.contains("seekTime"));
    EXPECT_TRUE(coded["seekTime"].is_null());
    auto decoded = decodeTranscriptionResult(coded);
    EXPECT_EQ(decoded->text(), "Hello there.");
    EXPECT_EQ(decoded->segments(), result.segments());
    EXPECT_EQ(decoded->timings(), result.timings());
    EXPECT_FALSE(decoded->seekTime());

    result.setSeekTime(30.0f);
    EXPECT_EQ(decodeTranscriptionResult(encodeTranscriptionResult(result))->seekTime(), 30.0f);

    coded.erase("seekTime");
    EXPECT_THROW(decodeTranscriptionResult(coded), JSONDecodingError);
    auto asStruct = coded.get<TranscriptionResultStruct>();
    EXPECT_FALSE(asStruct.seekTime);
    json structCoded = asStruct;
    EXPECT_FALSE(structCoded.contains("seekTime"));
}

TEST(TranscriptionResultTest, AllWordsSkipsSegmentsWithoutWords) {
    TranscriptionSegment none = segment(0, 0, 1, "a");
    TranscriptionSegment empty = segment(1, 1, 2, "b");
    empty.words = std::vector<WordTiming>{};
    TranscriptionSegment two = segment(2, 2, 3, "c d");
    two.words = std::vector<WordTiming>{{" c", {1}, 2, 2.5f, 1}, {" d", {2}, 2.5f, 3, 1}};
    TranscriptionResult without("", {none, empty}, "en", {}, std::nullopt);
    EXPECT_TRUE(without.allWords().empty());
    TranscriptionResult with("", {none, two, empty}, "en", {}, std::nullopt);
    EXPECT_EQ(with.allWords(), *two.words);
}

TEST_F(LogCapture, SegmentLinesCountPositionsNotIds) {
    Logging::updateLogLevel(Logging::LogLevel::debug);
    TranscriptionResult empty("", {}, "en", {}, std::nullopt);
    empty.logSegments();
    EXPECT_TRUE(lines.empty());
    TranscriptionResult result("", {segment(7, 1.5f, 3.25f, " Hi."), segment(9, 3.25f, 4.0f, " Bye.")}, "en", {},
                               std::nullopt);
    result.logSegments();
    EXPECT_EQ(lines, (std::vector<std::string>{"[Segment 0] [1.50 --> 3.25]  Hi.", "[Segment 1] [3.25 --> 4.00]  Bye."}));
}

// Transcript text stays out of every level above debug: at info the timings
// report is written, and neither it nor anything else carries segment text.
TEST_F(LogCapture, TranscriptTextOnlyAtDebugLevel) {
    const std::string spoken = "the secret recipe is lemon";
    TranscriptionResult result(spoken, {segment(0, 0, 2, spoken)}, "en", {}, std::nullopt);
    for (auto level : {Logging::LogLevel::info, Logging::LogLevel::error}) {
        lines.clear();
        Logging::updateLogLevel(level);
        result.logSegments();
        result.logTimings();
        for (const auto& line : lines) EXPECT_EQ(line.find("lemon"), std::string::npos) << line;
    }
    Logging::updateLogLevel(Logging::LogLevel::info);
    lines.clear();
    result.logTimings();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Total Tokens:                  3"), std::string::npos);
}

TEST(DecodingFallbackTest, FirstTestThatFiresDecides) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    DecodingOptions defaults;
    DecodingOptions unset;
    unset.noSpeechThreshold = unset.compressionRatioThreshold = unset.logProbThreshold = std::nullopt;
    struct Case {
        const char* what;
        const DecodingOptions& options;
        bool firstTokenTooLow;
        float noSpeech, compression, avgLogProb;
        std::optional<std::pair<bool, std::string>> expected;
    };
    const std::vector<Case> cases{
        {"first token wins", defaults, true, 0.9f, 5.0f, -3.0f, {{true, "firstTokenLogProbThreshold"}}},
        {"silence beats compression", defaults, false, 0.9f, 5.0f, -3.0f, {{false, "silence"}}},
        {"compression", defaults, false, 0.1f, 2.5f, -3.0f, {{true, "compressionRatioThreshold"}}},
        {"log probability", defaults, false, 0.1f, 2.0f, -1.01f, {{true, "logProbThreshold"}}},
        {"equal values fire nothing", defaults, false, 0.6f, 2.4f, -1.0f, std::nullopt},
        {"NaN compression fires nothing", defaults, false, 0.0f, nan, 0.0f, std::nullopt},
        {"unset thresholds", unset, false, 0.9f, 9.0f, -9.0f, std::nullopt},
    };
    for (const auto& c : cases) {
        auto decision = DecodingFallback::decide(c.options, c.firstTokenTooLow, c.noSpeech, c.compression, c.avgLogProb);
        ASSERT_EQ(decision.has_value(), c.expected.has_value()) << c.what;
        if (decision) {
            EXPECT_EQ(decision->needsFallback, c.expected->first) << c.what;
            EXPECT_EQ(decision->fallbackReason, c.expected->second) << c.what;
        }
    }
}

TEST(TranscriptionResultTest, OptionalArraysDropFailures) {
    auto result = std::make_shared<TranscriptionResult>("a", std::vector<TranscriptionSegment>{}, "en",
                                                        TranscriptionTimings{}, std::nullopt);
    std::vector<Outcome<TranscriptionResultList>> outcomes{
        Outcome<TranscriptionResultList>::success({result}),
        Outcome<TranscriptionResultList>::failure(std::make_exception_ptr(std::runtime_error("broken"))),
    };
    auto lists = toOptionalArrays(outcomes);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0]->front(), result);
    EXPECT_FALSE(lists[1]);
    EXPECT_EQ(description(TranscriptionState::convertingAudio), "Converting Audio");
}

}  // namespace
}  // namespace susurrant
