#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Susurrant/Utilities/TranscriptionUtilities.hpp"

namespace susurrant {
namespace {

using U = TranscriptionUtilities;

TranscriptionSegment segment(std::int64_t id, float start, float end, std::string text) {
    TranscriptionSegment s;
    s.id = id;
    s.seek = 100;
    s.start = start;
    s.end = end;
    s.text = std::move(text);
    return s;
}

WordTiming word(std::string text, float start) { return {std::move(text), {1}, start, start + 0.5f, 0.9f}; }

TEST(TranscriptionUtilitiesTest, SegmentTimingsMoveWithTheirWords) {
    auto s = segment(0, 1.0f, 2.0f, "x");
    s.words = std::vector<WordTiming>{word(" x", 1.0f)};
    auto moved = U::updateSegmentTimings(s, 1.5f);
    EXPECT_EQ(moved.seek, 100 + 24000);
    EXPECT_EQ(moved.start, 2.5f);
    EXPECT_EQ(moved.end, 3.5f);
    EXPECT_EQ(moved.words->front().start, 2.5f);
    EXPECT_EQ(moved.text, "x");
}

TEST(TranscriptionUtilitiesTest, FormatSegmentsKeepsTheTextsOwnSpace) {
    std::vector<TranscriptionSegment> list{segment(0, 1.5f, 3.25f, " Hello.")};
    EXPECT_EQ(U::formatSegments(list, true), std::vector<std::string>{"[1.50 --> 3.25]  Hello."});
    EXPECT_EQ(U::formatSegments(list, false), std::vector<std::string>{" Hello."});
}

TEST(TranscriptionUtilitiesTest, CommonPrefixIgnoresCaseHyphensAndPunctuation) {
    std::vector<WordTiming> first{word(" Well-known,", 0), word(" fact", 1), word(" here", 2)};
    std::vector<WordTiming> second{word(" well", 5), word(" known", 6), word(" fact", 7), word(" there", 8)};
    // "well-known," normalises to "well known"; the lists line up word by word.
    std::vector<WordTiming> a{word(" Well-known,", 0), word(" fact", 1)};
    std::vector<WordTiming> b{word(" well  known", 5), word(" fact.", 6), word(" more", 7)};
    EXPECT_EQ(U::findLongestCommonPrefix(a, b), (std::vector<WordTiming>{b[0], b[1]}));
    EXPECT_EQ(U::findLongestDifferentSuffix(a, b), std::vector<WordTiming>{b[2]});
    EXPECT_TRUE(U::findLongestCommonPrefix(first, second).empty());
    EXPECT_EQ(U::findLongestDifferentSuffix(first, second), second);
}

TEST(TranscriptionUtilitiesTest, MergingNothing) {
    auto merged = U::mergeTranscriptionResults({});
    EXPECT_EQ(merged->text(), "");
    EXPECT_TRUE(merged->segments().empty());
    EXPECT_EQ(merged->language(), "en");
    for (const auto& field : TranscriptionTimings::fields()) EXPECT_EQ(merged->timings().*field.member, 0.0) << field.name;
    EXPECT_FALSE(merged->seekTime());
}

TEST(TranscriptionUtilitiesTest, MergingChunks) {
    TranscriptionTimings t1;
    t1.pipelineStart = 10;
    t1.firstTokenTime = 11;
    t1.inputAudioSeconds = 30;
    t1.modelLoading = 2;
    t1.encoderSpecializationTime = 5;
    t1.encoding = 1;
    t1.totalDecodingWindows = 1;
    t1.fullPipeline = 4;
    TranscriptionTimings t2 = t1;
    t2.pipelineStart = 12;
    t2.firstTokenTime = 12.5;
    t2.modelLoading = 3;
    t2.fullPipeline = 3;
    auto first = std::make_shared<TranscriptionResult>("One.", std::vector<TranscriptionSegment>{segment(0, 0, 1, " One.")},
                                                       "de", t1, 0.0f);
    auto second = std::make_shared<TranscriptionResult>(
        "Two.", std::vector<TranscriptionSegment>{segment(0, 30, 31, " Two."), segment(1, 31, 32, " Three.")}, "en", t2, 30.0f);
    auto merged = U::mergeTranscriptionResults({first, nullptr, second});
    EXPECT_EQ(merged->text(), "One.  Two.");
    EXPECT_EQ(merged->language(), "de");
    auto segments = merged->segments();
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[2].text, " Three.");
    EXPECT_EQ(segments[2].start, 31.0f);
    EXPECT_EQ((std::vector<std::int64_t>{segments[0].id, segments[1].id, segments[2].id}), (std::vector<std::int64_t>{0, 1, 2}));
    auto t = merged->timings();
    EXPECT_EQ(t.pipelineStart, 10);
    EXPECT_EQ(t.firstTokenTime, 11);
    EXPECT_EQ(t.inputAudioSeconds, 60);
    EXPECT_EQ(t.modelLoading, 3);
    EXPECT_EQ(t.encoderSpecializationTime, 0);
    EXPECT_EQ(t.encoding, 2);
    EXPECT_EQ(t.totalDecodingWindows, 2);
    // The runs overlapped: 10 to 15 is shorter than 4 + 3.
    EXPECT_EQ(t.fullPipeline, 5);
    EXPECT_FALSE(merged->seekTime());

    auto confirmed = U::mergeTranscriptionResults({first, second}, std::vector<WordTiming>{word(" One", 0), word(" two", 1)});
    EXPECT_EQ(confirmed->text(), " One two");
}

}  // namespace
}  // namespace susurrant
