#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "MLXCommon/Module/Linear.hpp"
#include "Platform/MLX/HalfPrecisionCaches.hpp"
#include "Platform/MLX/IntegerProducts.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"
#include "Qwen3ASR/Decoder/FloatTextModel.hpp"
#include "Qwen3ASR/Decoder/QuantizedTextModel.hpp"
#include "Qwen3ASR/Weights/WeightLoader.hpp"
#include "tests/Qwen3ASR/TinyModels.hpp"
#include "tests/TestSupport/GreedyAgreement.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace qwen3asr {
namespace {

namespace mlx = platform::mlx;

using testsupport::SpeedSwitch;

// The decoder's speed switches, each checked by greedy decoding against its float32 path.
const SpeedSwitch kSwitches[] = {
    {"half-precision caches", mlx::setHalfPrecisionCaches, mlx::halfPrecisionCaches},
    {"integer products", mlx::setIntegerProducts, mlx::integerProducts},
};

// Hidden states [1, 1, hidden] of the last position to logits.
using Head = std::function<mlx::MLXArray(const mlx::MLXArray&)>;

// 100 greedy steps through the decoder from a fresh cache, with the switch
// off and then on; the switch is left as it was.
testsupport::GreedyAgreement greedyCheck(const TextModel& decoder, const Head& head, const SpeedSwitch& speedSwitch) {
    return testsupport::compareSwitchedGreedy(speedSwitch, [&] {
        std::optional<KVCache> cache;
        return testsupport::greedyRun(
            [&](std::int32_t token, int) {
                const mlx::MLXArray embeds = decoder.embeddings(mlx::MLXArray(std::vector<std::int32_t>{token}, {1, 1}));
                auto [hidden, next] = decoder.decode(embeds, std::nullopt, cache);
                cache = std::move(next);
                return head(hidden).toVector<float>();
            },
            7, 100);
    });
}

// A switch is on by default only where decoding keeps its float32 tokens
// and logits; what an off switch gives is recorded with the test's result.
void expectDefaultKeepsDecoding(const TextModel& decoder, const Head& head) {
    for (const SpeedSwitch& speedSwitch : kSwitches) {
        const bool onByDefault = speedSwitch.get();
        const testsupport::GreedyAgreement agreement = greedyCheck(decoder, head, speedSwitch);
        if (onByDefault) EXPECT_TRUE(agreement.holds()) << speedSwitch.name << ": " << agreement.describe();
        ::testing::Test::RecordProperty(speedSwitch.name, agreement.describe());
    }
}

TEST(GreedyDecodingTest, QuantizedDecoderKeepsItsTokensWithEverySpeedSwitch) {
    testsupport::TempDir folder;
    testing::writeModelWeights(folder.path(), "recognizer", 5);
    QuantizedTextModel decoder(testing::tinyDecoderConfig());
    WeightLoader::loadTextDecoderWeights(decoder, folder.path());
    const Head head = [&](const mlx::MLXArray& hidden) { return decoder.logits(hidden); };
    expectDefaultKeepsDecoding(decoder, head);
}

// The aligner's float decoder with its classification head, whose classes
// are fed back as token ids.
TEST(GreedyDecodingTest, FloatDecoderKeepsItsTokensWithEverySpeedSwitch) {
    testsupport::TempDir folder;
    testing::writeModelWeights(folder.path(), "aligner", 6);
    const mlx::WeightMap all =
        WeightLoader::stripPrefix(WeightLoader::loadSafetensors(folder / "model.safetensors"), "thinker.", false);
    FloatTextModel decoder(testing::tinyDecoderConfig());
    WeightLoader::applyTextDecoderComponents(
        decoder, WeightLoader::stripPrefix(all, "model.", false),
        [](TextModel& model, const std::string& prefix, const mlx::WeightMap& w) {
            static_cast<FloatTextModel&>(model).embedTokens().update({{"weight", w.at(prefix + ".weight")}});
        },
        [](mlxcommon::Linear& layer, const std::string& prefix, const mlx::WeightMap& w) {
            layer.update({{"weight", w.at(prefix + ".weight")}});
        });
    const mlx::MLXArray& classes = all.at("lm_head.weight");
    mlxcommon::Linear classify(classes.dim(1), classes.dim(0), true);
    classify.update({{"weight", classes}, {"bias", all.at("lm_head.bias")}});
    const Head head = [&](const mlx::MLXArray& hidden) { return classify(hidden); };
    expectDefaultKeepsDecoding(decoder, head);
}

}  // namespace
}  // namespace qwen3asr
