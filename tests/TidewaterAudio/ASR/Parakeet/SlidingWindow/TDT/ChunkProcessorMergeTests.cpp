#include <gtest/gtest.h>

#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/ChunkProcessor.hpp"
#include "TidewaterAudio/Shared/ArrayAudioSampleSource.hpp"

namespace tidewater {
namespace {

using Tokens = std::vector<TimedToken>;

// Ids: 1 ▁the, 2 ▁cat, 3 ▁sat, 4 ▁down, 5 ▁The, 6 s, 7 ▁Paris., 8 ▁paris, 9 ▁2024
const ChunkProcessor::Vocabulary vocabulary = {{1, "▁the"}, {2, "▁cat"},    {3, "▁sat"},   {4, "▁down"}, {5, "▁The"},
                                               {6, "s"},    {7, "▁Paris."}, {8, "▁paris"}, {9, "▁2024"}};

TimedToken at(std::int64_t id, std::int64_t frame) { return TimedToken{id, frame, 0.9f, 1}; }

ChunkProcessor chunks() { return ChunkProcessor(std::make_shared<ArrayAudioSampleSource>(std::vector<float>{}), 0); }

std::vector<std::int64_t> ids(const Tokens& tokens) {
    std::vector<std::int64_t> result;
    for (const auto& token : tokens) result.push_back(token.token);
    return result;
}

TEST(ChunkMergeTest, SeparateListsAreConcatenated) {
    Tokens left{at(1, 120), at(2, 124)};
    Tokens right{at(3, 125), at(4, 126)};
    EXPECT_EQ(ids(chunks().mergeChunks(left, right, std::nullopt, std::nullopt)),
              (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(chunks().mergeChunks({}, right, std::nullopt, std::nullopt), right);
    EXPECT_EQ(chunks().mergeChunks(left, {}, std::nullopt, std::nullopt), left);
}

TEST(ChunkMergeTest, MatchingRunKeepsTheLeftTokensOnce) {
    Tokens left{at(1, 100), at(2, 105), at(3, 110)};
    Tokens right{at(1, 100), at(2, 105), at(3, 110), at(4, 115)};
    right[0].confidence = 0.1f;
    auto merged = chunks().mergeChunks(left, right, ChunkProcessor::spliceSafeTokenIds(vocabulary), std::nullopt);
    EXPECT_EQ(ids(merged), (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(merged[0].confidence, 0.9f);
}

TEST(ChunkMergeTest, CaseVariantsMatchOnlyThroughTheMap) {
    Tokens left{at(1, 100), at(2, 105), at(3, 110)};
    Tokens right{at(5, 100), at(2, 105), at(3, 110), at(4, 115)};
    auto caseIds = ChunkProcessor::caseVariantCanonicalIds(vocabulary);
    EXPECT_EQ(ids(chunks().mergeChunks(left, right, std::nullopt, caseIds)), (std::vector<std::int64_t>{1, 2, 3, 4}));
    // Without the map the run is ▁cat ▁sat alone, still kept once.
    EXPECT_EQ(ids(chunks().mergeChunks(left, right, std::nullopt, std::nullopt)),
              (std::vector<std::int64_t>{1, 2, 3, 4}));
}

TEST(ChunkMergeTest, DistantEqualIdsAreNoMatch) {
    // Same ids 1.04 s apart (13 frames): no pair matches, so the midpoint split decides.
    Tokens left{at(1, 100), at(2, 105), at(3, 110)};
    Tokens right{at(1, 113), at(2, 118), at(3, 123)};
    auto merged = chunks().mergeChunks(left, right, std::nullopt, std::nullopt);
    // Left end 8.88 s, right start 9.04 s: they do not overlap and are joined.
    EXPECT_EQ(merged.size(), 6u);
    Tokens overlapping{at(1, 100), at(2, 105), at(3, 108)};
    Tokens shifted{at(1, 80), at(2, 81), at(3, 82), at(4, 120)};
    auto split = chunks().mergeChunks(overlapping, shifted, std::nullopt, std::nullopt);
    // Equal ids 1.6 s or more apart; cut at (8.72 + 6.4) / 2 = 7.56 s: no
    // left token starts before it, and the right keeps frame 120.
    EXPECT_EQ(ids(split), (std::vector<std::int64_t>{4}));
}

TEST(ChunkMergeTest, SingleOverlapTokenGoesToTheMidpoint) {
    // Left end 20.0 s, right start 18.0 s: cut at 19.0 s.
    Tokens left{at(1, 200), at(2, 236), at(3, 249)};
    Tokens right{at(4, 225), at(6, 240)};
    auto merged = chunks().mergeChunks(left, right, std::nullopt, std::nullopt);
    EXPECT_EQ(merged, (Tokens{at(1, 200), at(2, 236), at(6, 240)}));
    // With the splice-safe set the right cut moves off the word-inner "s";
    // there is no word start after it, so it stays.
    auto safe = ChunkProcessor::spliceSafeTokenIds(vocabulary);
    EXPECT_EQ(chunks().mergeChunks(left, right, safe, std::nullopt), merged);
}

TEST(ChunkMergeTest, MatchTailInsideAWordTakesTheWholeWordFromTheRight) {
    // The matched ▁cat is followed on the right by the word-inner "s".
    Tokens left{at(1, 100), at(2, 105), at(3, 112)};
    Tokens right{at(1, 100), at(2, 105), at(6, 106), at(4, 115)};
    auto safe = ChunkProcessor::spliceSafeTokenIds(vocabulary);
    EXPECT_EQ(ids(chunks().mergeChunks(left, right, safe, std::nullopt)), (std::vector<std::int64_t>{1, 2, 6, 4}));
    EXPECT_EQ(ids(chunks().mergeChunks(left, right, std::nullopt, std::nullopt)),
              (std::vector<std::int64_t>{1, 2, 6, 4}));
}

TEST(ChunkMergeTest, SeamWordDuplicates) {
    struct Case {
        const char* name;
        Tokens tokens;
        std::vector<std::int64_t> kept;
    };
    const std::vector<Case> cases = {
        {"upper then lower", {at(5, 100), at(1, 110)}, {1}},
        {"lower then upper", {at(1, 100), at(5, 110)}, {1}},
        {"sentence end", {at(7, 100), at(8, 110)}, {7, 8}},
        {"too far apart", {at(5, 100), at(1, 130)}, {5, 1}},
        {"digits", {at(9, 100), at(9, 105)}, {9, 9}},
        {"exact", {at(1, 100), at(1, 105)}, {1, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(ids(chunks().collapseSeamWordDuplicates(c.tokens, vocabulary)), c.kept) << c.name;
    EXPECT_EQ(ids(chunks().collapseSeamWordDuplicates({at(5, 100), at(1, 110)}, {})), (std::vector<std::int64_t>{5, 1}));
}

}  // namespace
}  // namespace tidewater
