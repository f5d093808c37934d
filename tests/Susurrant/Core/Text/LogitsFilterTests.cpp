#include <cmath>

#include <gtest/gtest.h>

#include "Susurrant/Core/Text/LanguageLogitsFilter.hpp"
#include "Susurrant/Core/Text/SuppressBlankFilter.hpp"
#include "Susurrant/Core/Text/SuppressTokensFilter.hpp"
#include "Susurrant/Core/Text/TimestampRulesFilter.hpp"
#include "tests/Susurrant/Support/NumpyReference.hpp"

namespace susurrant {
namespace {

using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;

// A small vocabulary: text 0–9, specials 10–19, timestamps 20–29.
constexpr int width = 30;
constexpr int sot = 11, translate = 12, transcribe = 13, noTimestamps = 15, timeBegin = 20;

SpecialTokens smallTokens() {
    SpecialTokens tokens;
    tokens.endToken = 10;
    tokens.specialTokenBegin = 10;
    tokens.startOfTranscriptToken = sot;
    tokens.translateToken = translate;
    tokens.transcribeToken = transcribe;
    tokens.startOfPreviousToken = 14;
    tokens.noTimestampsToken = noTimestamps;
    tokens.noSpeechToken = 16;
    tokens.englishToken = 17;
    tokens.timeTokenBegin = timeBegin;
    tokens.whitespaceToken = 1;
    return tokens;
}

MLMultiArray logitsOf(const std::vector<float>& values) {
    MLMultiArray logits({1, 1, static_cast<std::int64_t>(values.size())}, MLMultiArrayDataType::float16);
    for (std::size_t i = 0; i < values.size(); ++i) logits.setValue(static_cast<std::int64_t>(i), values[i]);
    return logits;
}

// Text tokens and the end favoured, so the probability rule stays quiet
// even when the pairing rules forbid all text.
MLMultiArray textFavoured() {
    std::vector<float> values(width, -2.0f);
    for (int i = 0; i <= 10; ++i) values[i] = 3.0f;
    return logitsOf(values);
}

std::vector<int> forbidden(const MLMultiArray& logits) {
    std::vector<int> ids;
    for (int i = 0; i < width; ++i) {
        if (std::isinf(logits.value(i)) && logits.value(i) < 0) ids.push_back(i);
    }
    return ids;
}

std::vector<int> range(int begin, int end) {
    std::vector<int> ids;
    for (int i = begin; i < end; ++i) ids.push_back(i);
    return ids;
}

std::vector<int> joined(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end());
    return a;
}

TEST(SuppressTokensFilter, ForbidsItsListAndSkipsIdsOutsideTheVocabulary) {
    struct Case {
        std::vector<int> suppress;
        std::vector<int> expected;
    };
    for (const Case& c : std::vector<Case>{{{}, {}}, {{3, 3, 25}, {3, 25}}, {{-1, 4, width, 99}, {4}}}) {
        MLMultiArray logits = textFavoured();
        SuppressTokensFilter(c.suppress).filterLogits(logits, {sot});
        EXPECT_EQ(forbidden(logits), c.expected);
    }
}

TEST(SuppressBlankFilter, ActsOnlyAtTheFirstSampledPosition) {
    SuppressBlankFilter filter(smallTokens(), 3);
    struct Case {
        std::vector<int> tokens;
        std::vector<int> expected;
    };
    for (const Case& c : std::vector<Case>{{{sot, 17}, {}}, {{sot, 17, transcribe}, {1, 10}}, {{sot, 17, transcribe, 5}, {}}}) {
        MLMultiArray logits = textFavoured();
        filter.filterLogits(logits, c.tokens);
        EXPECT_EQ(forbidden(logits), c.expected) << c.tokens.size();
    }
}

TEST(LanguageLogitsFilter, LeavesOnlyLanguages) {
    EXPECT_TRUE(LanguageLogitsFilter::getNonLanguageTokenIndexes(0, {1, 2}).empty());
    LanguageLogitsFilter filter({17, 18}, width, 0);
    MLMultiArray logits = textFavoured();
    filter.filterLogits(logits, {});
    EXPECT_EQ(forbidden(logits), joined(range(0, 17), range(19, width)));

    LanguageLogitsFilter later({17}, width, 2);
    MLMultiArray untouched = textFavoured();
    later.filterLogits(untouched, {sot});
    EXPECT_TRUE(forbidden(untouched).empty());
}

TEST(TimestampRulesFilter, PairingAndOrderRules) {
    const std::vector<int> prefill = {sot, 17, transcribe};
    struct Case {
        const char* name;
        bool multilingual;
        std::vector<int> tokens;
        int sampleBegin;
        std::optional<int> maxInitial;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {"before the sample begin", false, {sot, 17}, 3, std::nullopt, {}},
        {"first position", false, prefill, 3, std::nullopt, {noTimestamps}},
        {"first position with a maximum initial timestamp", false, prefill, 3, 4, {noTimestamps, 25, 26, 27, 28, 29}},
        {"text then timestamp", false, joined(prefill, {5, 23}), 3, 4,
         joined({noTimestamps}, joined(range(0, 10), range(20, 23)))},
        {"two timestamps", false, {sot, 17, transcribe, 22, 24}, 3, std::nullopt, {noTimestamps, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
        {"single timestamp", false, {sot, 17, transcribe, 22}, 3, std::nullopt, joined({noTimestamps}, range(20, width))},
        {"text after a timestamp", false, {sot, 17, transcribe, 22, 5}, 3, std::nullopt, {noTimestamps, 20, 21, 22}},
        {"multilingual without a task token", true, {sot, 17, 18, 5, 6}, 1, std::nullopt, {}},
        {"multilingual task at position 2", true, {sot, 17, transcribe, 23}, 1, std::nullopt,
         joined({noTimestamps}, range(20, width))},
        {"multilingual with a prompt first", true, {14, 4, 5, 6, sot, 17, transcribe, 5, 23}, 7, std::nullopt,
         joined({noTimestamps}, joined(range(0, 10), range(20, 23)))},
    };
    for (const Case& c : cases) {
        TimestampRulesFilter filter(smallTokens(), c.sampleBegin, c.maxInitial, c.multilingual);
        MLMultiArray logits = textFavoured();
        filter.filterLogits(logits, c.tokens);
        std::vector<int> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(forbidden(logits), expected) << c.name;
    }
}

TEST(TimestampRulesFilter, TimestampMassAboveTheBestTextForcesATimestamp) {
    const std::vector<int> tokens = {sot, 17, transcribe};
    TimestampRulesFilter filter(smallTokens(), 3, std::nullopt, false);
    struct Case {
        float text;
        float timestamp;
    };
    for (const Case& c : std::vector<Case>{{1.0f, 0.0f}, {3.0f, 0.5f}, {2.0f, 2.0f}}) {
        std::vector<float> values(width, -8.0f);
        values[4] = c.text;
        for (int i = timeBegin; i < width; ++i) values[i] = c.timestamp;
        auto reference = testing::numpyValues("x = " + testing::numpyArray(values) +
                                              "\nlp = x - np.log(np.exp(x).sum())\n"
                                              "print(int(np.log(np.exp(lp[20:]).sum()) > lp[:20].max()))");
        ASSERT_EQ(reference.size(), 1u);
        MLMultiArray logits = logitsOf(values);
        filter.filterLogits(logits, tokens);
        std::vector<int> expected = reference[0] == 1.0 ? joined({noTimestamps}, range(0, timeBegin)) : std::vector<int>{noTimestamps};
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(forbidden(logits), expected) << c.text << " vs " << c.timestamp;
    }
}

}  // namespace
}  // namespace susurrant
