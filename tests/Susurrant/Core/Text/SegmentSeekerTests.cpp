#include <gtest/gtest.h>

#include "Susurrant/Core/Text/SegmentSeeker.hpp"
#include "Susurrant/Utilities/Constants.hpp"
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


std::string joined(const std::vector<std::string>& marks) {
    std::string text;
    for (const auto& mark : marks) text += mark;
    return text;
}

WordTiming word(const std::string& text, std::vector<std::int64_t> tokens, float start, float end) {
    return {text, std::move(tokens), start, end, 0.5f};
}

TEST_F(SegmentSeekerTest, PunctuationJoinsItsNeighbour) {
    const std::string prepend = joined(Constants::defaultPrependPunctuations());
    const std::string append = joined(Constants::defaultAppendPunctuations());
    struct Case {
        const char* name;
        std::vector<WordTiming> words;
        std::vector<WordTiming> merged;
    };
    const std::vector<Case> cases = {
        {"closing marks after a word",
         {word(" Hello", {1}, 1.0f, 2.0f), word(",", {2}, 2.0f, 2.1f), word("!", {3}, 2.1f, 2.2f)},
         {word(" Hello,!", {1, 2, 3}, 1.0f, 2.0f)}},
        {"an opening mark before a word",
         {word(" (", {4}, 0.0f, 0.5f), word("yes", {5}, 0.5f, 1.0f)}, {word(" (yes", {4, 5}, 0.5f, 1.0f)}},
        {"a full stop after a word ending in a space",
         {word("word ", {6}, 0.0f, 1.0f), word(".", {7}, 1.0f, 1.1f)}, {word("word ", {6}, 0.0f, 1.0f)}},
        {"plain words", {word(" a", {8}, 0.0f, 1.0f), word(" b", {9}, 1.0f, 2.0f)},
         {word(" a", {8}, 0.0f, 1.0f), word(" b", {9}, 1.0f, 2.0f)}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SegmentSeeker::mergePunctuations(c.words, prepend, append), c.merged) << c.name;
    }
}

TEST_F(SegmentSeekerTest, WordsPlacedInTheirSegments) {
    const std::int64_t a = 1000, b = 1001, c = 1002, d = 1003;
    auto segment = [](std::vector<std::int64_t> tokens, float start, float end) {
        TranscriptionSegment s;
        s.tokens = std::move(tokens);
        s.start = start;
        s.end = end;
        return s;
    };
    const std::vector<TranscriptionSegment> segments = {segment({ts0, a, b, ts0 + 100}, 10.0f, 12.0f),
                                                        segment({ts0 + 100, c, ts0 + 80}, 11.2f, 11.6f),
                                                        segment({ts0 + 150, d, ts0 + 250}, 13.0f, 15.0f)};
    const std::vector<WordTiming> words = {word(" a", {a}, 0.1f, 0.5f), word(" b", {b}, 0.5f, 1.0f),
                                           word("<|2.00|>", {ts0 + 100}, 1.0f, 1.5f), word(" c", {c}, 1.5f, 1.55f),
                                           word(" d", {d}, 3.0f, 5.0f)};
    auto placed = SegmentSeeker::updateSegmentsWithWordTimings(segments, words, 160000, 10.0f, 0.4f, 0.8f, *tokenizer);
    struct Expected {
        float start, end;
        std::vector<std::pair<float, float>> words;
    };
    // The first segment's bounds move to its words; the short word of the
    // second starts earlier, towards the end of the first; the long word
    // after a pause is cut to the longest duration.
    const std::vector<Expected> expected = {{10.1f, 11.0f, {{10.1f, 10.5f}, {10.5f, 11.0f}}},
                                            {11.3f, 11.55f, {{11.3f, 11.55f}}},
                                            {14.2f, 15.0f, {{14.2f, 15.0f}}}};
    ASSERT_EQ(placed.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(placed[i].start, expected[i].start, 1e-4) << i;
        EXPECT_NEAR(placed[i].end, expected[i].end, 1e-4) << i;
        ASSERT_TRUE(placed[i].words);
        ASSERT_EQ(placed[i].words->size(), expected[i].words.size()) << i;
        for (std::size_t w = 0; w < expected[i].words.size(); ++w) {
            EXPECT_NEAR((*placed[i].words)[w].start, expected[i].words[w].first, 1e-4) << i << " " << w;
            EXPECT_NEAR((*placed[i].words)[w].end, expected[i].words[w].second, 1e-4) << i << " " << w;
        }
    }
    EXPECT_EQ((*placed[0].words)[0].word, " a");
    EXPECT_FLOAT_EQ((*placed[0].words)[0].probability, 0.5f);
}

class WordTimestampsTest : public SegmentSeekerTest {
protected:
    // Token r of the segment attends to columns around 2r + 1; rows before
    // `firstRow` hold a decoy at the last column.
    static MLMultiArray weights(std::int64_t rows, std::int64_t firstRow) {
        MLMultiArray matrix({rows, 12}, MLMultiArrayDataType::float16, 0.0);
        for (std::int64_t r = 0; r < rows; ++r) {
            for (std::int64_t j = 0; j < 12; ++j) {
                const double centre = 2.0 * static_cast<double>(r - firstRow) + 1.0;
                matrix.setValue({r, j}, r < firstRow ? (j == 11 ? 1.0 : 0.0) : std::exp(-(j - centre) * (j - centre)));
            }
        }
        return matrix;
    }
    std::vector<TranscriptionSegment> segments() const {
        TranscriptionSegment s;
        s.tokens = {ts0, tokenizer->encode(" Hello")[0], tokenizer->encode(" big")[0], tokenizer->encode(" world")[0],
                    ts0 + 25};
        for (auto token : s.tokens) s.tokenLogProbs.push_back({{token, -0.2f}});
        s.start = 0.0f;
        s.end = 0.5f;
        return {s};
    }
    std::optional<std::vector<TranscriptionSegment>> timed(const MLMultiArray& matrix, const DecodingOptions& options,
                                                           std::vector<TranscriptionSegment> input = {}) const {
        if (input.empty()) input = segments();
        return seeker.addWordTimestamps(input, matrix, *tokenizer, 0, 480000,
                                        joined(Constants::defaultPrependPunctuations()),
                                        joined(Constants::defaultAppendPunctuations()), 0.0f, options, {});
    }
};

TEST_F(WordTimestampsTest, RowsFollowThePreviousTextPrompt) {
    DecodingOptions plain;
    DecodingOptions prompted;
    prompted.promptTokens = std::vector<std::int64_t>{1000, 1001, vocab::kEndOfText + 3, 1002};
    // The previous text puts the start-of-previous token and three text
    // tokens before the window's own rows.
    auto reference = timed(weights(16, 0), plain);
    auto shifted = timed(weights(16, 4), prompted);
    ASSERT_TRUE(reference && shifted);
    ASSERT_TRUE(reference->front().words && !reference->front().words->empty());
    EXPECT_EQ(shifted->front().words, reference->front().words);
    EXPECT_NE(timed(weights(16, 4), plain)->front().words, reference->front().words);

    DecodingOptions unprefilled = prompted;
    unprefilled.usePrefillPrompt = false;
    EXPECT_EQ(timed(weights(16, 0), unprefilled)->front().words, reference->front().words);
}

TEST_F(WordTimestampsTest, ReadsStayInsideTheWeights) {
    DecodingOptions prompted;
    prompted.promptTokens = std::vector<std::int64_t>(200, 1000);
    // Far fewer rows than the prompt and the tokens need: the missing rows count as zero.
    auto result = timed(weights(3, 0), prompted);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->front().words);
    EXPECT_TRUE(timed(weights(3, 0), {}));

    TranscriptionSegment single = segments().front();
    single.tokens = {tokenizer->encode(" Hello")[0]};
    single.tokenLogProbs.resize(1);
    auto lone = timed(weights(16, 0), {}, {single});
    ASSERT_TRUE(lone && lone->front().words);
    EXPECT_TRUE(lone->front().words->empty());
}

}  // namespace
}  // namespace susurrant
