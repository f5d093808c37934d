#include <gtest/gtest.h>

#include "Susurrant/Core/Text/SegmentSeeker.hpp"
#include "Susurrant/Utilities/ModelUtilities.hpp"
#include "Susurrant/Utilities/WhisperError.hpp"
#include "tests/Susurrant/Support/EnglishWhisperVocabulary.hpp"
#include "tests/Susurrant/Support/NumpyReference.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace susurrant {
namespace {

using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;
namespace vocab = susurrant::testing;

constexpr int ts0 = vocab::kTimeBegin;

class SegmentSeekerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<testsupport::TempDir>();
        vocab::writeEnglishWhisperTokenizer(folder->path());
        tokenizer = ModelUtilities::loadTokenizer(ModelVariant::tinyEn, std::nullopt, {folder->path()});
    }
    static void TearDownTestSuite() {
        tokenizer.reset();
        folder.reset();
    }
    static DecodingResult resultOf(const std::vector<std::int64_t>& tokens) {
        DecodingResult result;
        result.tokens = tokens;
        for (auto token : tokens) result.tokenLogProbs.push_back({{token, -0.1f}});
        result.avgLogProb = -0.2f;
        return result;
    }
    std::pair<int, std::optional<std::vector<TranscriptionSegment>>> seek(const DecodingResult& result,
                                                                          const DecodingOptions& options = {}) {
        return seeker.findSeekPointAndSegments(result, options, 3, 160000, 480000, 16000, ts0, *tokenizer);
    }

    static inline std::unique_ptr<testsupport::TempDir> folder;
    static inline std::shared_ptr<const WhisperTokenizer> tokenizer;
    SegmentSeeker seeker;
};

TEST_F(SegmentSeekerTest, SeekPointsAndSegmentTimes) {
    const std::int64_t a = 1000, b = 1001, eot = vocab::kEndOfText;
    struct Case {
        const char* name;
        std::vector<std::int64_t> tokens;
        int seek;
        std::vector<std::pair<float, float>> times;
    };
    const std::vector<Case> cases = {
        {"single-timestamp ending", {ts0, a, b, ts0 + 50, ts0 + 50, a, b, ts0 + 100, eot}, 160000 + 32000,
         {{10.0f, 11.0f}, {11.0f, 12.0f}}},
        {"closed pair ending", {ts0, a, b, ts0 + 50, ts0 + 50, a, b, ts0 + 100, ts0 + 100, eot}, 160000 + 32000,
         {{10.0f, 11.0f}, {11.0f, 12.0f}}},
        {"unfinished last segment", {ts0, a, ts0 + 50, ts0 + 50, a, b, ts0 + 75, a, eot}, 160000 + 16000,
         {{10.0f, 11.0f}}},
        {"no pair", {ts0, a, b, ts0 + 40, eot}, 160000 + 480000, {{10.0f, 10.8f}}},
        {"no timestamp above zero", {ts0, a, b, eot}, 160000 + 480000, {{10.0f, 40.0f}}},
    };
    for (const Case& c : cases) {
        auto [next, segments] = seek(resultOf(c.tokens));
        EXPECT_EQ(next, c.seek) << c.name;
        ASSERT_TRUE(segments) << c.name;
        ASSERT_EQ(segments->size(), c.times.size()) << c.name;
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            EXPECT_FLOAT_EQ((*segments)[i].start, c.times[i].first) << c.name;
            EXPECT_FLOAT_EQ((*segments)[i].end, c.times[i].second) << c.name;
            EXPECT_EQ((*segments)[i].id, 3 + static_cast<int>(i));
            EXPECT_EQ((*segments)[i].seek, 160000);
        }
    }
}

TEST_F(SegmentSeekerTest, SilenceSkipsTheWindowUnlessTheTextIsLikely) {
    DecodingResult result = resultOf({ts0, 1000, ts0 + 10, vocab::kEndOfText});
    result.noSpeechProb = 0.9f;
    result.avgLogProb = -1.5f;
    auto skipped = seek(result);
    EXPECT_EQ(skipped.first, 160000 + 480000);
    EXPECT_FALSE(skipped.second);
    result.avgLogProb = -0.5f;
    EXPECT_TRUE(seek(result).second);
}

TEST_F(SegmentSeekerTest, WarpingFollowsTheStrongestWeights) {
    const std::vector<float> weights = {0.9f, 0.8f, 0.1f, 0.0f, 0.0f, 0.1f, 0.2f, 0.9f, 0.7f, 0.0f, 0.0f, 0.0f,
                                        0.1f, 0.1f, 0.8f, 0.9f};
    MLMultiArray matrix({4, 4}, MLMultiArrayDataType::float16);
    for (std::size_t i = 0; i < weights.size(); ++i) matrix.setValue(static_cast<std::int64_t>(i), weights[i]);
    // The same recursion in numpy, over the half-precision weights.
    auto reference = testing::numpyValues(
        "x = " + testing::numpyArray(weights) + ".astype(np.float16).astype(np.float64).reshape(4, 4)\n"
        "n, m = x.shape\nc = np.full((n + 1, m + 1), np.inf); c[0, 0] = 0; t = -np.ones((n + 1, m + 1), int)\n"
        "t[0, 1:] = 2; t[1:, 0] = 1\n"
        "for i in range(1, n + 1):\n  for j in range(1, m + 1):\n"
        "    d, u, l = c[i-1, j-1] - x[i-1, j-1], c[i-1, j] - x[i-1, j-1], c[i, j-1] - x[i-1, j-1]\n"
        "    c[i, j], t[i, j] = (d, 0) if d < u and d < l else ((u, 1) if u < d and u < l else (l, 2))\n"
        "i, j, p = n, m, []\nwhile i > 0 or j > 0:\n  p.append((i - 1, j - 1)); s = t[i, j]\n"
        "  i, j = (i - 1, j - 1) if s == 0 else ((i - 1, j) if s == 1 else (i, j - 1))\n"
        "p.reverse(); print(' '.join(f'{a} {b}' for a, b in p))");
    AlignmentPath path = seeker.dynamicTimeWarping(matrix);
    ASSERT_EQ(reference.size(), 2 * path.textIndices.size());
    for (std::size_t k = 0; k < path.textIndices.size(); ++k) {
        EXPECT_EQ(path.textIndices[k], reference[2 * k]);
        EXPECT_EQ(path.timeIndices[k], reference[2 * k + 1]);
    }
    EXPECT_EQ(SegmentSeeker::minCostAndTrace(1.0, 1.0, 5.0, 0.0).second, 2);
    EXPECT_THROW(seeker.dynamicTimeWarping(MLMultiArray({4}, MLMultiArrayDataType::float16)), WhisperError);
}

TEST_F(SegmentSeekerTest, WordTimesFromTheAlignment) {
    const std::vector<int> ids = {tokenizer->encode(" Hello")[0], tokenizer->encode(" world")[0]};
    MLMultiArray matrix({2, 6}, MLMultiArrayDataType::float16);
    for (int j = 0; j < 3; ++j) matrix.setValue({0, j}, 1.0);
    for (int j = 3; j < 6; ++j) matrix.setValue({1, j}, 1.0);
    AlignmentPath path = seeker.dynamicTimeWarping(matrix);
    auto jump = std::find(path.textIndices.begin(), path.textIndices.end(), 1) - path.textIndices.begin();
    const float boundary = static_cast<float>(path.timeIndices[static_cast<std::size_t>(jump)]) * 0.02f;
    auto words = seeker.findAlignment(ids, matrix, {-0.5f, -1.0f}, *tokenizer);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].word, " Hello");
    EXPECT_FLOAT_EQ(words[0].start, 0.0f);
    EXPECT_GT(boundary, 0.0f);
    EXPECT_LT(boundary, 0.1f);
    EXPECT_FLOAT_EQ(words[0].end, boundary);
    EXPECT_FLOAT_EQ(words[1].start, boundary);
    EXPECT_FLOAT_EQ(words[1].end, 0.1f);
    EXPECT_NEAR(words[1].probability, std::exp(-1.0f), 1e-6);
    EXPECT_TRUE(seeker.findAlignment({ids[0]}, matrix, {-0.5f}, *tokenizer).empty());
}

TEST_F(SegmentSeekerTest, DurationLimitsAndSentenceBoundaries) {
    EXPECT_EQ(SegmentSeeker::calculateWordDurationConstraints({}), std::make_pair(0.0f, 0.0f));
    std::vector<WordTiming> words = {{" Yes", {}, 0.0f, 0.4f, 1.0f}, {".", {}, 0.4f, 0.5f, 1.0f},
                                     {" Then", {}, 0.5f, 2.5f, 1.0f}, {" more", {}, 2.5f, 2.8f, 1.0f}};
    auto [median, max] = SegmentSeeker::calculateWordDurationConstraints(words);
    EXPECT_FLOAT_EQ(median, 0.4f);
    EXPECT_FLOAT_EQ(max, 0.8f);
    auto truncated = SegmentSeeker::truncateLongWordsAtSentenceBoundaries(words, 1.0f);
    EXPECT_FLOAT_EQ(truncated[2].start, 1.5f);
    EXPECT_FLOAT_EQ(truncated[2].end, 2.5f);
    EXPECT_EQ(truncated[0], words[0]);
}

}  // namespace
}  // namespace susurrant
