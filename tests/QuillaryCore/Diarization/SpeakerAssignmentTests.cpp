#include "QuillaryCore/Diarization/SpeakerAssignment.hpp"

#include <gtest/gtest.h>

using namespace quillary;

namespace {

TranscriptionSegment segment(double start, double end, std::optional<int> speaker = std::nullopt) {
    return TranscriptionSegment{start, end, "t", std::nullopt, std::nullopt, speaker};
}

std::optional<int> speakerOf(TranscriptionSegment s, std::vector<SpeakerSegment> turns) {
    return SpeakerAssignment::assign({s}, turns).at(0).speaker;
}

}  // namespace

TEST(SpeakerAssignment, OverlapRules) {
    // Ties go to the lower number whatever the order of the turns.
    EXPECT_EQ(speakerOf(segment(10, 20), {{1, 8, 15}, {0, 15, 22}}), 0);
    EXPECT_EQ(speakerOf(segment(10, 20), {{0, 15, 22}, {1, 8, 15}}), 0);
    // Turns are not summed per speaker.
    EXPECT_EQ(speakerOf(segment(10, 20), {{0, 10, 13}, {0, 16, 19}, {1, 12.5, 16}}), 1);
    // Touching is no overlap; a pause clears an earlier label.
    EXPECT_EQ(speakerOf(segment(10, 20, 3), {{0, 5, 10}, {1, 20, 25}}), std::nullopt);
    // A reversed turn overlaps nothing.
    EXPECT_EQ(speakerOf(segment(10, 20), {{2, 30, 5}}), std::nullopt);
}

TEST(SpeakerAssignment, EmptyInputs) {
    std::vector<TranscriptionSegment> labelled = {segment(0, 1, 4), segment(1, 2)};
    EXPECT_EQ(SpeakerAssignment::assign(labelled, {}), labelled);
    EXPECT_TRUE(SpeakerAssignment::assign({}, {{0, 0, 1}}).empty());
}
