#include "QuillaryParakeet/ParakeetCueGrouping.hpp"

#include <gtest/gtest.h>

namespace {

using quillary::TranscriptionSegment;

TEST(ParakeetCueGroupingTest, SegmentsEndWhereTheirLastWordEnds) {
    const auto segments = quillary::parakeet::ParakeetCueGrouping::segments(
        {{"Hi.", 1.0, 1.0}, {"there", 2.0, 2.5}, {"friend", 2.6, 2.9}});
    ASSERT_TRUE(segments);
    EXPECT_EQ(*segments, (std::vector<TranscriptionSegment>{{1.0, 1.0, "Hi.", {}, {}, {}},
                                                            {2.0, 2.9, "there friend", {}, {}, {}}}));
}

}  // namespace
