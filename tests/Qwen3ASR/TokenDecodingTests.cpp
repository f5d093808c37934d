#include <cmath>
#include <limits>
#include <set>

#include <gtest/gtest.h>

#include "Qwen3ASR/Model/Qwen3TokenDecoding.hpp"

namespace qwen3asr {
namespace {

namespace mlx = platform::mlx;
constexpr float kInf = std::numeric_limits<float>::infinity();

mlx::MLXArray logitsOf(std::vector<float> values) {
    const auto n = static_cast<std::int64_t>(values.size());
    return mlx::MLXArray(std::move(values), {1, n});
}

TEST(PickNextTokenTest, RulesChangeTheLogitsInOrder) {
    struct Case {
        const char* name;
        std::vector<float> logits;
        std::vector<std::int32_t> generated;
        float penalty;
        std::int64_t ngram;
        std::int32_t expected;
    };
    const std::vector<Case> cases = {
        {"plain arg-max", {0.1f, 3.0f, 2.0f}, {}, 1.0f, 0, 1},
        {"ties go to the lowest id", {1.0f, 5.0f, 5.0f}, {}, 1.0f, 0, 1},
        // 2.4 / 1.2 = 2.0 falls below 2.1; -1.0 · 1.2 = -1.2 below -1.1.
        {"penalty divides positive logits", {2.1f, 2.4f}, {1}, 1.2f, 0, 0},
        {"penalty multiplies negative logits", {-1.1f, -1.0f}, {1}, 1.2f, 0, 0},
        {"each id penalised once however often", {2.1f, 2.4f}, {1, 1, 1}, 1.2f, 0, 0},
        {"penalty below one changes nothing", {2.1f, 2.4f}, {1}, 0.8f, 0, 1},
        {"ids outside the vocabulary are skipped", {2.1f, 2.4f}, {7, -3}, 1.2f, 0, 1},
        // 5, 7, 9, 5, 7: the last two ids (5, 7) were once followed by 9.
        {"3-gram blocks the repeat", {0, 0, 0, 0, 0, 1, 0, 0, 0, 9, 2}, {5, 7, 9, 5, 7}, 1.0f, 3, 10},
        {"3-gram needs three ids", {0, 0, 0, 0, 0, 1, 0, 0, 0, 9, 2}, {5, 7}, 1.0f, 3, 9},
        {"1-gram blocks everything generated", {0, 4, 3, 1}, {1, 2}, 1.0f, 1, 3},
        {"all blocked gives id 0", {-kInf, -kInf}, {}, 1.0f, 1, 0},
    };
    for (const Case& c : cases) {
        Qwen3DecodingOptions options;
        options.repetitionPenalty = c.penalty;
        options.noRepeatNgramSize = c.ngram;
        EXPECT_EQ(Qwen3TokenDecoding::pickNextToken(logitsOf(c.logits), c.generated, options), c.expected) << c.name;
    }
}

TEST(PickNextTokenTest, SamplingNeverPicksABlockedId) {
    Qwen3DecodingOptions options;
    options.temperature = 1.0f;
    options.noRepeatNgramSize = 1;
    std::set<std::int32_t> seen;
    for (int i = 0; i < 200; ++i) {
        std::int32_t id = Qwen3TokenDecoding::pickNextToken(logitsOf({1.0f, 1.0f, 1.0f, 1.0f}), {2}, options);
        ASSERT_NE(id, 2);
        seen.insert(id);
    }
    EXPECT_GT(seen.size(), 1u);  // equal logits are sampled, not always the first
}

}  // namespace
}  // namespace qwen3asr
