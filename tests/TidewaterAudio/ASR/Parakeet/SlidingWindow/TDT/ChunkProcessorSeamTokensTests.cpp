#include <gtest/gtest.h>

#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/ChunkProcessor.hpp"

namespace tidewater {
namespace {

using Ids = std::set<std::int64_t>;
using CaseMap = std::map<std::int64_t, std::int64_t>;

TEST(SeamTokenSetsTest, VocabularyExamples) {
    struct Case {
        ChunkProcessor::Vocabulary vocabulary;
        std::optional<Ids> safe;
        std::optional<CaseMap> cases;
    };
    const std::vector<Case> table = {
        {{}, std::nullopt, std::nullopt},
        {{{5, "▁the"}, {6, "▁The"}, {7, "the"}}, Ids{5, 6}, CaseMap{{5, 5}, {6, 5}}},
        {{{1, "A"}, {2, "a"}}, Ids{}, CaseMap{{1, 2}, {2, 2}}},
        {{{3, "AB"}, {4, "Ab"}}, Ids{}, CaseMap{{3, 3}, {4, 3}}},
        {{{1, "▁x"}, {2, "y"}}, Ids{1}, std::nullopt},
    };
    for (const auto& c : table) {
        EXPECT_EQ(ChunkProcessor::spliceSafeTokenIds(c.vocabulary), c.safe);
        EXPECT_EQ(ChunkProcessor::caseVariantCanonicalIds(c.vocabulary), c.cases);
    }
}

TEST(SeamTokenSetsTest, SpliceSafePieces) {
    for (const char* piece : {".", "?!", "$", "—", " x", "▁"}) EXPECT_TRUE(ChunkProcessor::isSpliceSafePiece(piece)) << piece;
    for (const char* piece : {"a", "1", "'s", ""}) EXPECT_FALSE(ChunkProcessor::isSpliceSafePiece(piece)) << piece;
}

}  // namespace
}  // namespace tidewater
