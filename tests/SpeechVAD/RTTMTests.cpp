#include <gtest/gtest.h>

#include "SpeechVAD/Evaluation/RTTM.hpp"

namespace speechvad {
namespace {

TEST(RTTMTest, WritesOneLinePerSegmentWithoutATrailingLineFeed) {
    EXPECT_EQ(formatRTTM(toRTTM({{1.5f, 3.25f, 2}}, "meeting")),
              "SPEAKER meeting 1 1.500 1.750 <NA> <NA> speaker_2 <NA> <NA>");
    EXPECT_EQ(formatRTTM(toRTTM({{0, 1, 0}, {2, 2.0004f, 11}}, "f")),
              "SPEAKER f 1 0.000 1.000 <NA> <NA> speaker_0 <NA> <NA>\n"
              "SPEAKER f 1 2.000 0.000 <NA> <NA> speaker_11 <NA> <NA>");
    EXPECT_EQ(formatRTTM({}), "");
}

TEST(RTTMTest, ReadsSpeakerLinesAndSkipsTheRest) {
    const std::string text =
        "SPEAKER meeting 1 4.0 1.0 <NA> <NA> B <NA> <NA>\n"
        "\n"
        "SPEAKER meeting 1 1.5 1.75 <NA> <NA> A\n"
        "SPEAKER meeting 1 2.0 1.0 <NA> <NA>\n"        // 7 fields
        "LEXEME meeting 1 2.0 1.0 <NA> <NA> C <NA> <NA>\n"
        "SPEAKER meeting 1 1.5s 1.0 <NA> <NA> D <NA> <NA>\n"
        " \tSPEAKER other 1   0.25\t0.5 <NA> <NA> B <NA> <NA>";
    std::vector<DiarizedSegment> segments = parseRTTM(text);
    ASSERT_EQ(segments.size(), 3u);
    struct Expected { float start, end; std::int64_t id; };
    const Expected expected[] = {{0.25f, 0.75f, 0}, {1.5f, 3.25f, 1}, {4.0f, 5.0f, 0}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(segments[i].startTime, expected[i].start) << i;
        EXPECT_FLOAT_EQ(segments[i].endTime, expected[i].end) << i;
        EXPECT_EQ(segments[i].speakerId, expected[i].id) << i;
    }
}

TEST(RTTMTest, WrittenTextReadsBack) {
    std::vector<DiarizedSegment> segments = parseRTTM(formatRTTM(toRTTM({{1.5f, 3.25f, 2}}, "meeting")));
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_FLOAT_EQ(segments[0].startTime, 1.5f);
    EXPECT_FLOAT_EQ(segments[0].endTime, 3.25f);
    EXPECT_EQ(segments[0].speakerId, 0);
}

}  // namespace
}  // namespace speechvad
