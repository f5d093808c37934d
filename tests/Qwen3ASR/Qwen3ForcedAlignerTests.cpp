#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "AudioCommon/Errors/AudioModelError.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"
#include "Qwen3ASR/Alignment/ForcedAlignerVariant.hpp"
#include "Qwen3ASR/Alignment/Qwen3ForcedAligner.hpp"
#include "Qwen3ASR/Alignment/TimestampCorrection.hpp"
#include "tests/Qwen3ASR/TinyModels.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace qwen3asr {
namespace {

namespace mlx = platform::mlx;
using audiocommon::AlignedWord;
using testsupport::TempDir;

std::vector<AlignedWord> wordsStartingAt(const std::vector<float>& starts) {
    std::vector<AlignedWord> words;
    for (float start : starts) words.push_back({"w", start, start + 0.05f});
    return words;
}

TEST(ForcedAlignerVariantTest, FromTheIdAndFromTheFolder) {
    using V = ForcedAlignerVariant;
    const std::vector<std::pair<std::string, std::optional<V>>> ids = {
        {"Brennholt/Qwen3-ForcedAligner-0.6B-8bit", V::mlx8bit}, {"Brennholt/Qwen3-ForcedAligner-0.6B-bf16", V::bf16},
        {"me/aligner-float", V::bf16},  {"me/aligner-4bit", V::mlx4bit}, {"me/aligner-8BIT", std::nullopt},
        {"me/aligner", std::nullopt}};
    for (const auto& [id, variant] : ids) EXPECT_EQ(ForcedAlignerVariants::detect(id), variant) << id;
    const std::vector<std::pair<std::string, std::optional<V>>> files = {
        {R"({"quantization": {"bits": 8, "group_size": 64}})", V::mlx8bit},
        {R"({"quantization": {"bits": 0}})", V::bf16},
        {R"({"quantization": {"bits": 6}})", std::nullopt},
        {R"({"quantization": {}})", std::nullopt},
        {"not json", std::nullopt}};
    for (const auto& [content, variant] : files) {
        TempDir folder;
        testsupport::writeFile(folder / "quantize_config.json", content);
        EXPECT_EQ(ForcedAlignerVariants::detectPackaging(folder.path()), variant) << content;
    }
    TempDir empty;
    EXPECT_EQ(ForcedAlignerVariants::detectPackaging(empty.path()), std::nullopt);
    EXPECT_TRUE(ForcedAlignerVariants::usesFloatTextDecoder(V::bf16));
    EXPECT_EQ(ForcedAlignerVariants::textConfig(V::mlx8bit).bits, 8);
    EXPECT_EQ(ForcedAlignerVariants::fromRawValue(ForcedAlignerVariants::rawValue(V::mlx4bit)), V::mlx4bit);
}

TEST(ForcedAlignerTest, PlateausAndOffsets) {
    const std::vector<float> starts = {1.0f, 2.0f, 3.0f, 3.05f, 3.1f, 3.12f, 3.15f, 3.2f};
    EXPECT_EQ(Qwen3ForcedAligner::findTrailingPlateauStart(wordsStartingAt(starts), 0.1f, 5), 2u);
    EXPECT_EQ(Qwen3ForcedAligner::findTrailingPlateauStart(wordsStartingAt(starts), 0.1f, 7), 8u);
    EXPECT_EQ(Qwen3ForcedAligner::findTrailingPlateauStart(wordsStartingAt({1, 2, 3}), 0.1f, 5), 3u);
    std::vector<AlignedWord> shifted = Qwen3ForcedAligner::offsetWords({{"a", 1.0f, 1.5f}}, 10.0f);
    EXPECT_FLOAT_EQ(shifted[0].startTime, 11.0f);
    EXPECT_FLOAT_EQ(shifted[0].endTime, 11.5f);
    EXPECT_FLOAT_EQ(Qwen3ForcedAligner::offsetWords({{"a", 1.0f, 1.5f}}, 0.0f)[0].startTime, 1.0f);
}

// Places word i of each pass at `pace` seconds apart from the pass start,
// saturating at `limit` seconds as the real model does past its range.
class PacedAligner : public Qwen3ForcedAligner {
public:
    PacedAligner(float pace, float limit)
        : Qwen3ForcedAligner(testing::tinyEncoderConfig(), testing::tinyDecoderConfig(), 5000, true), pace_(pace),
          limit_(limit) {
        setTokenizer(testing::loadTokenizer());
    }

    std::vector<AlignedWord> alignSlotted(const std::vector<float>& samples, const SlottedText& slotted) const override {
        passes.push_back({samples.size(), slotted.words});
        std::vector<AlignedWord> words;
        for (std::size_t i = 0; i < slotted.words.size(); ++i) {
            const float start = std::min(limit_, pace_ * static_cast<float>(i));
            words.push_back({slotted.words[i], start, std::min(limit_, start + pace_ / 2)});
        }
        return words;
    }

    mutable std::vector<std::pair<std::size_t, std::vector<std::string>>> passes;

private:
    float pace_, limit_;
};

std::string numberedWords(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? " w" : "w") + std::to_string(i);
    return text;
}

TEST(ForcedAlignerLongTest, ShortAudioIsOnePass) {
    PacedAligner aligner(1.0f, 1000.0f);
    std::vector<AlignedWord> words = aligner.alignLong(std::vector<float>(16000 * 200, 0.0f), numberedWords(300), 16000, "English");
    EXPECT_EQ(aligner.passes.size(), 1u);
    EXPECT_EQ(words.size(), 300u);
    PacedAligner few(1.0f, 1000.0f);
    few.alignLong(std::vector<float>(16000 * 300, 0.0f), numberedWords(9), 16000, "English");
    EXPECT_EQ(few.passes.size(), 1u);
}

TEST(ForcedAlignerLongTest, SaturatedPassesContinueFromTheLastKeptWord) {
    // 500 s, a word every 2 s, a pass saturating at 240 s.
    PacedAligner aligner(2.0f, 240.0f);
    std::vector<std::string> messages;
    std::vector<AlignedWord> words = aligner.alignLong(std::vector<float>(16000 * 500, 0.0f), numberedWords(250), 16000,
                                                       "English", [&](const std::string& m) { messages.push_back(m); });
    ASSERT_EQ(words.size(), 250u);
    ASSERT_GE(aligner.passes.size(), 2u);
    EXPECT_EQ(messages.front(), "Audio 500.0s saturated after word 120 (239.0s); chunking remaining 261.0s (pass 2)");
    EXPECT_EQ(aligner.passes[1].second.front(), "w120");
    EXPECT_EQ(aligner.passes[1].first, 16000u * 261);
    EXPECT_EQ(words[120].text, "w120");
    EXPECT_FLOAT_EQ(words[120].startTime, 239.0f);
    EXPECT_FLOAT_EQ(words[121].startTime, 241.0f);
    for (std::size_t i = 1; i < words.size(); ++i) EXPECT_GE(words[i].startTime, words[i - 1].startTime) << i;
    // No pass sees more audio than one pass can express.
    for (const auto& pass : aligner.passes) EXPECT_LE(pass.first, 16000u * 300);
}

TEST(ForcedAlignerLongTest, UnspacedTextIsCutAtItsOwnWords) {
    PacedAligner aligner(2.0f, 240.0f);
    std::string text;
    for (int i = 0; i < 200; ++i) text += "我们";
    std::vector<AlignedWord> words = aligner.alignLong(std::vector<float>(16000 * 420, 0.0f), text, 16000, "zh");
    ASSERT_EQ(words.size(), 400u);
    ASSERT_GE(aligner.passes.size(), 2u);
    EXPECT_EQ(aligner.passes[1].second.size(), 400u - 120u);
}

TEST(ForcedAlignerLongTest, WordsNoPassPlacesKeepSpreadTimes) {
    // Every start equal: the plateau covers the whole pass, nothing can be kept.
    PacedAligner aligner(0.0f, 0.0f);
    std::vector<AlignedWord> words = aligner.alignLong(std::vector<float>(16000 * 400, 0.0f), numberedWords(40), 16000, "English");
    ASSERT_EQ(words.size(), 40u);
    EXPECT_FLOAT_EQ(words[0].startTime, 0.0f);
    EXPECT_FLOAT_EQ(words[39].endTime, 400.0f);
    for (std::size_t i = 1; i < words.size(); ++i) EXPECT_FLOAT_EQ(words[i].startTime, words[i - 1].endTime);
}

class ForcedAlignerModelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<TempDir>();
        testing::writeModelWeights(folder->path(), "aligner", 21);
        testing::writeTokenizerFiles(folder->path());
    }
    static void TearDownTestSuite() { folder.reset(); }

    static inline std::unique_ptr<TempDir> folder;
};

TEST_F(ForcedAlignerModelTest, SlotClassesMatchTheReference) {
    auto aligner = Qwen3ForcedAligner::fromFolder("test/aligner-bf16", folder->path(), testing::tinyEncoderConfig(),
                                                  testing::tinyDecoderConfig(), true);
    std::mt19937 random(4);
    std::uniform_real_distribution<float> uniform(-0.3f, 0.3f);
    std::vector<float> audio(16000 * 3);
    for (float& s : audio) s = uniform(random);
    const std::string text = "The quick brown fox";
    std::vector<AlignedWord> words = aligner->align(audio, text, 16000, std::string("en"));
    ASSERT_EQ(words.size(), 4u);

    SlottedText slotted = TextPreprocessor::prepareForAlignment(text, *aligner->tokenizer(), "English");
    mlx::MLXArray mel = WhisperFeatureExtractor().extractFeatures(audio);
    const std::int64_t audioTokens = aligner->audioEncoder().getOutputLength(mel.dim(1));
    std::vector<std::int32_t> prompt = Qwen3ForcedAligner::buildPrompt(audioTokens, slotted.tokenIds);
    std::vector<std::int32_t> positions;
    for (std::size_t p : slotted.timestampPositions)
        positions.push_back(static_cast<std::int32_t>(prompt.size() - slotted.tokenIds.size() + p));
    mlx::MLXArray expected = testing::numpyReference(
        "aligner_classes",
        {{"mel", mel},
         {"ids", mlx::MLXArray(prompt, {static_cast<std::int64_t>(prompt.size())})},
         {"positions", mlx::MLXArray(positions, {static_cast<std::int64_t>(positions.size())})}},
        {{"model", (folder->path() / "model.safetensors").string()}, {"encoder_heads", "4"}});
    std::vector<std::int32_t> raw;
    for (float c : expected.toVector<float>()) raw.push_back(static_cast<std::int32_t>(c));
    const std::vector<std::int32_t> corrected = TimestampCorrection::enforceMonotonicity(raw);
    for (std::size_t j = 0; j < words.size(); ++j) {
        EXPECT_EQ(words[j].text, slotted.words[j]);
        EXPECT_FLOAT_EQ(words[j].startTime, 0.08f * static_cast<float>(corrected[2 * j])) << j;
        EXPECT_FLOAT_EQ(words[j].endTime, std::max(words[j].startTime, 0.08f * static_cast<float>(corrected[2 * j + 1])));
    }
}

TEST_F(ForcedAlignerModelTest, DebugLinesOnlyForTheValueOne) {
    auto aligner = Qwen3ForcedAligner::fromFolder("test/aligner-bf16", folder->path(), testing::tinyEncoderConfig(),
                                                  testing::tinyDecoderConfig(), true);
    for (const auto& [value, lines] : std::vector<std::pair<const char*, int>>{{"true", 0}, {"1", 5}}) {
        setenv("ALIGN_DEBUG", value, 1);
        std::ostringstream captured;
        std::streambuf* previous = std::cout.rdbuf(captured.rdbuf());
        aligner->align(std::vector<float>(16000, 0.01f), "one two", 16000, std::string("English"));
        std::cout.rdbuf(previous);
        const std::string out = captured.str();
        int count = 0;
        for (std::size_t at = out.find("[align-debug]"); at != std::string::npos; at = out.find("[align-debug]", at + 1)) ++count;
        EXPECT_EQ(count, lines) << value;
    }
    unsetenv("ALIGN_DEBUG");
}

TEST_F(ForcedAlignerModelTest, MissingFilesAndTokenizerAreErrors) {
    TempDir noVocab;
    testing::writeModelWeights(noVocab.path(), "aligner", 2);
    EXPECT_THROW(Qwen3ForcedAligner::fromFolder("x", noVocab.path(), testing::tinyEncoderConfig(),
                                                testing::tinyDecoderConfig(), true),
                 audiocommon::AudioModelError);
    Qwen3ForcedAligner bare(testing::tinyEncoderConfig(), testing::tinyDecoderConfig(), 5000, true);
    EXPECT_THROW(bare.align(std::vector<float>(16000, 0.0f), "one", 16000, std::nullopt), audiocommon::AudioModelError);
}

}  // namespace
}  // namespace qwen3asr
