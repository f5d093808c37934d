#include "QuillaryCore/Transcription/WordCueGrouping.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace quillary {
namespace {

using WordCueGrouping::CueEnd;

TranscriptionSegment segment(double start, double end, std::string text) { return {start, end, std::move(text), {}, {}, {}}; }

// Sixteen words, 0.2 s long and 0.25 s apart, without punctuation.
std::vector<TimedWord> sixteenWords() {
    std::vector<TimedWord> words;
    for (int i = 0; i < 16; ++i) words.push_back({"w" + std::to_string(i), 0.25 * i, 0.25 * i + 0.2});
    return words;
}

struct GroupingCase {
    const char* name;
    std::vector<TimedWord> words;
    std::optional<std::vector<TranscriptionSegment>> expected;
};

class WordCueGroupingTest : public testing::TestWithParam<GroupingCase> {};

// Cases where both ends agree: every segment's words have a duration.
TEST_P(WordCueGroupingTest, BothTwinsGroupAlike) {
    EXPECT_EQ(WordCueGrouping::segments(GetParam().words, CueEnd::lastWordEnd), GetParam().expected);
    EXPECT_EQ(WordCueGrouping::segments(GetParam().words), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Words, WordCueGroupingTest,
    testing::Values(
        GroupingCase{"OneSentence",
                     {{"Hello", 0.0, 0.4}, {"world.", 0.5, 0.9}},
                     std::vector{segment(0.0, 0.9, "Hello world.")}},
        GroupingCase{"FourteenWordsAtMost",
                     sixteenWords(),
                     std::vector{segment(0.0, 3.45, "w0 w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 w13"),
                                 segment(3.5, 3.95, "w14 w15")}},
        GroupingCase{"FiveSecondsAtMost",
                     {{"long", 0.2, 1.0}, {"pause", 4.0, 5.2}, {"next", 5.3, 5.6}},
                     std::vector{segment(0.2, 5.2, "long pause"), segment(5.3, 5.6, "next")}},
        GroupingCase{"QuoteAfterQuestionMark",
                     {{"really?”", 0.0, 0.5}, {"yes", 0.6, 0.9}},
                     std::vector{segment(0.0, 0.5, "really?”"), segment(0.6, 0.9, "yes")}},
        GroupingCase{"StopInsideAWord",
                     {{"e.g", 0.0, 0.5}, {"this", 0.6, 0.9}},
                     std::vector{segment(0.0, 0.9, "e.g this")}},
        GroupingCase{"IdeographicStopAndBracket",
                     {{"好。", 0.0, 0.5}, {"(yes!)", 0.6, 0.9}, {"tail", 1.0, 1.2}},
                     std::vector{segment(0.0, 0.5, "好。"), segment(0.6, 0.9, "(yes!)"), segment(1.0, 1.2, "tail")}},
        GroupingCase{"SpanOfFiveMilliseconds", {{"hm", 1.000, 1.005}}, std::nullopt},
        GroupingCase{"SpanOfHalfASecond", {{"hm", 1.0, 1.5}}, std::vector{segment(1.0, 1.5, "hm")}},
        GroupingCase{"BlankWordsDroppedBeforeTheSpan", {{"  ", 0.0, 0.1}, {"hm", 1.0, 1.005}, {"\t", 2.0, 3.0}}, std::nullopt},
        GroupingCase{"BlankWordsLeaveNoGap",
                     {{"a", 0.0, 0.2}, {" ", 0.3, 0.4}, {"b.", 0.5, 0.7}},
                     std::vector{segment(0.0, 0.7, "a b.")}},
        GroupingCase{"UntrimmedTextsJoined",
                     {{"a ", 0.0, 0.2}, {"b", 0.3, 0.5}},
                     std::vector{segment(0.0, 0.5, "a  b")}},
        GroupingCase{"NoWords", {}, std::nullopt},
        GroupingCase{"SpanNotANumber",
                     {{"a", std::numeric_limits<double>::quiet_NaN(), 0.2}, {"b", 0.3, 0.5}},
                     std::nullopt},
        GroupingCase{"LineBreaksAloneGiveNoText", {{"\n", 0.0, 0.5}, {"\n", 0.6, 0.9}}, std::nullopt}),
    [](const testing::TestParamInfo<GroupingCase>& info) { return std::string(info.param.name); });

TEST(WordCueGroupingEndTest, TheAlignerTwinLastsAtLeastOneMillisecond) {
    const std::vector<TimedWord> words{{"Hi.", 1.0, 1.0}, {"there", 2.0, 2.5}};
    EXPECT_EQ(WordCueGrouping::segments(words), (std::vector{segment(1.0, 1.001, "Hi."), segment(2.0, 2.5, "there")}));
    EXPECT_EQ(WordCueGrouping::segments(words, CueEnd::lastWordEnd),
              (std::vector{segment(1.0, 1.0, "Hi."), segment(2.0, 2.5, "there")}));
}

TEST(WordCueGroupingEndTest, SentenceEnds) {
    for (const char* word : {"end.", "end!", "end?", "end…", "end...", "end.\"", "end.'", "end.’", "end.)", "end.]",
                             "end！", "end？", "end?”)"}) {
        EXPECT_TRUE(WordCueGrouping::endsSentence(word)) << word;
    }
    for (const char* word : {"end", "a.b", "end.x", "end,", "end.”x", "", "end:"}) {
        EXPECT_FALSE(WordCueGrouping::endsSentence(word)) << word;
    }
}

}  // namespace
}  // namespace quillary
