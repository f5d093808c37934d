#include <gtest/gtest.h>

#include "Platform/CoreML/Float16.hpp"
#include "Susurrant/Core/Text/GreedyTokenSampler.hpp"
#include "Susurrant/Core/Text/SuppressBlankFilter.hpp"
#include "Susurrant/Core/Text/SuppressTokensFilter.hpp"
#include "Susurrant/Core/Text/TimestampRulesFilter.hpp"
#include "Susurrant/Utilities/WhisperError.hpp"
#include "Susurrant/Core/TextDecoder.hpp"
#include "Susurrant/Utilities/ModelUtilities.hpp"
#include "tests/Susurrant/Support/EnglishWhisperVocabulary.hpp"
#include "tests/Susurrant/Support/NumpyReference.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace susurrant {
namespace {

using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;
namespace vocab = susurrant::testing;

constexpr int embed = 2, positions = 224, frames = 4;
constexpr float chosenLogit = 10.0f, otherLogit = -10.0f;

// A decoder whose model answers from a script: the token it favours at each
// position, and optionally a no-speech logit where it sees the start of the
// transcript. Keys carry the fed token, so the cache shows what was fed.
class ScriptedDecoder : public TextDecoder {
public:
    std::function<int(int position, int fedToken)> script;
    std::optional<float> noSpeechLogit;
    std::vector<int> fed;
    int unlikelyAt = -1;
    bool knowsVocabulary = true;

    std::optional<std::int64_t> logitsSize() const override {
        return knowsVocabulary ? std::optional<std::int64_t>(vocab::kVocabularySize) : std::nullopt;
    }

    TextDecoderMLMultiArrayOutputType predictLogits(const TextDecoderMLMultiArrayInputType& input,
                                                    std::stop_token) const override {
        const int t = static_cast<int>(input.cacheLength.value(0));
        const int token = static_cast<int>(input.inputIds.value(0));
        const_cast<ScriptedDecoder*>(this)->fed.push_back(token);
        MLMultiArray logits({1, 1, vocab::kVocabularySize}, MLMultiArrayDataType::float16, otherLogit);
        // A flat distribution where the first token should look unlikely.
        if (t != unlikelyAt) logits.setValue(script(t, token), chosenLogit);
        if (noSpeechLogit && token == vocab::kStartOfTranscript) logits.setValue(vocab::kNoSpeech, *noSpeechLogit);
        MLMultiArray keys({1, embed, 1, 1}, MLMultiArrayDataType::float16, token);
        MLMultiArray values({1, embed, 1, 1}, MLMultiArrayDataType::float16, -token);
        MLMultiArray alignment({1, frames}, MLMultiArrayDataType::float16, t);
        return {logits, DecodingCache{keys, values, alignment}};
    }
};

class TokenLoopTest : public ::testing::Test {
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
    void SetUp() override { decoder.tokenizer = tokenizer; }

    static DecodingInputs freshInputs(std::vector<int> prompt) {
        DecodingInputs inputs{std::move(prompt),
                              MLMultiArray({1}, MLMultiArrayDataType::int32, 0),
                              MLMultiArray({1}, MLMultiArrayDataType::int32, 0),
                              MLMultiArray({1, embed, 1, positions}, MLMultiArrayDataType::float16, 0),
                              MLMultiArray({1, embed, 1, positions}, MLMultiArrayDataType::float16, 0),
                              MLMultiArray({positions, frames}, MLMultiArrayDataType::float16, 0),
                              MLMultiArray({1, positions}, MLMultiArrayDataType::int32, 0),
                              MLMultiArray({1, positions}, MLMultiArrayDataType::float16, DecodingInputs::hiddenColumn)};
        inputs.kvCacheUpdateMask.setValue(0, 1);
        inputs.decoderKeyPaddingMask.setValue(0, 0);
        return inputs;
    }
    DecodingResult decode(std::vector<int> prompt, const DecodingOptions& options, const TranscriptionCallback& callback = {}) {
        DecodingInputs inputs = freshInputs(std::move(prompt));
        GreedyTokenSampler sampler(0.0f, vocab::kEndOfText, options);
        MLMultiArray embeddings({1, 8, 1, frames}, MLMultiArrayDataType::float16);
        return decoder.decodeText(embeddings, inputs, sampler, options, callback);
    }
    static DecodingOptions textOnly() {
        DecodingOptions options;
        options.withoutTimestamps = true;
        options.language = "en";
        return options;
    }

    static inline std::unique_ptr<testsupport::TempDir> folder;
    static inline std::shared_ptr<const WhisperTokenizer> tokenizer;
    ScriptedDecoder decoder;
};

const std::vector<int> prompt4 = {vocab::kStartOfTranscript, vocab::kEnglish, vocab::kTranscribe, vocab::kNoTimestamps};

TEST_F(TokenLoopTest, ForcedPromptThenPredictionsUntilTheEnd) {
    // Text 100 + position until position 6, then the end.
    decoder.script = [](int t, int) { return t < 6 ? 100 + t : vocab::kEndOfText; };
    DecodingResult result = decode(prompt4, textOnly());
    EXPECT_EQ(decoder.fed, (std::vector<int>{prompt4[0], prompt4[1], prompt4[2], prompt4[3], 103, 104, 105}));
    std::vector<std::int64_t> expected(prompt4.begin(), prompt4.end());
    expected.insert(expected.end(), {103, 104, 105, vocab::kEndOfText});
    EXPECT_EQ(result.tokens, expected);
    ASSERT_EQ(result.tokenLogProbs.size(), expected.size());
    EXPECT_EQ(result.tokenLogProbs.back().at(vocab::kEndOfText), 0.0f);
    EXPECT_EQ(result.text, tokenizer->decode({prompt4[0], prompt4[1], prompt4[2], prompt4[3], 103, 104, 105, vocab::kEndOfText}));
    EXPECT_EQ(result.language, "en");
    EXPECT_FALSE(result.fallback);
    ASSERT_TRUE(result.cache && result.cache->alignmentWeights);
    // Column t of the keys holds the token fed at t; row t + 1 of the alignment the step t.
    EXPECT_EQ(result.cache->keyCache->value({0, 1, 0, 5}), 104);
    EXPECT_EQ(result.cache->alignmentWeights->value({6, 0}), 5);
}

TEST_F(TokenLoopTest, LoopBoundsAndTheTokenLimit) {
    decoder.script = [](int, int) { return 200; };
    struct Case {
        std::int64_t sampleLength;
        std::size_t fedSteps;
    };
    for (const Case& c : std::vector<Case>{{10, 10}, {224, 223}, {500, 223}}) {
        decoder.fed.clear();
        DecodingOptions options = textOnly();
        options.sampleLength = c.sampleLength;
        options.compressionRatioThreshold.reset();
        DecodingResult result = decode(prompt4, options);
        EXPECT_EQ(decoder.fed.size(), c.fedSteps) << c.sampleLength;
        EXPECT_EQ(result.tokens.back(), vocab::kEndOfText);
        EXPECT_LE(result.tokens.size(), 224u);
    }
}

TEST_F(TokenLoopTest, StopRulesAndFallbackReasons) {
    decoder.script = [](int t, int) { return t < 8 ? 300 + t : vocab::kEndOfText; };
    decoder.unlikelyAt = 0;
    DecodingOptions options = textOnly();
    DecodingResult unlikely = decode(prompt4, options);
    EXPECT_EQ(decoder.fed.size(), 1u);
    ASSERT_TRUE(unlikely.fallback);
    EXPECT_EQ(unlikely.fallback->fallbackReason, "firstTokenLogProbThreshold");
    EXPECT_TRUE(unlikely.fallback->needsFallback);

    decoder.fed.clear();
    options.firstTokenLogProbThreshold.reset();
    DecodingResult continued = decode(prompt4, options);
    EXPECT_EQ(decoder.fed.size(), 9u);
    EXPECT_FALSE(continued.fallback);

    decoder.unlikelyAt = -1;
    decoder.script = [](int, int) { return 400; };
    DecodingResult repetitive = decode(prompt4, textOnly());
    ASSERT_TRUE(repetitive.fallback);
    EXPECT_EQ(repetitive.fallback->fallbackReason, "compressionRatioThreshold");
}

TEST_F(TokenLoopTest, CallbackStopsOnlyAfterTheForcedPrompt) {
    decoder.script = [](int t, int) { return t < 20 ? 500 + t : vocab::kEndOfText; };
    struct Case {
        std::optional<bool> answer;
        int fromPosition;
        std::size_t fedSteps;
    };
    for (const Case& c : std::vector<Case>{{std::nullopt, 0, 21}, {false, 0, 4}, {false, 6, 7}, {true, 0, 21}}) {
        decoder.fed.clear();
        int step = 0;
        std::vector<std::string> texts;
        DecodingOptions options = textOnly();
        options.skipSpecialTokens = true;
        decode(prompt4, options, [&](const TranscriptionProgress& progress) -> std::optional<bool> {
            texts.push_back(progress.text);
            EXPECT_EQ(progress.tokens.front(), vocab::kStartOfTranscript);
            return step++ >= c.fromPosition ? c.answer : std::nullopt;
        });
        EXPECT_EQ(decoder.fed.size(), c.fedSteps);
        EXPECT_EQ(texts.front(), "");  // special tokens left out of the text
    }
}

TEST_F(TokenLoopTest, NoSpeechProbabilityComesFromTheStartOfTranscript) {
    decoder.script = [](int t, int) { return t < 5 ? 600 : vocab::kEndOfText; };
    decoder.noSpeechLogit = 9.0f;
    DecodingOptions options = textOnly();
    options.compressionRatioThreshold.reset();
    options.noSpeechThreshold = 0.2f;
    DecodingResult result = decode(prompt4, options);
    auto reference = testing::numpyValues(
        "x = np.full(" + std::to_string(vocab::kVocabularySize) + ", -10.0); x[600] = 10.0; x[" + std::to_string(vocab::kNoSpeech) + "] = 9.0\nprint(np.exp(x[" + std::to_string(vocab::kNoSpeech) +
        "] - x.max()) / np.exp(x - x.max()).sum())");
    ASSERT_EQ(reference.size(), 1u);
    EXPECT_GT(result.noSpeechProb, 0.2f);
    EXPECT_NEAR(result.noSpeechProb, reference[0], 1e-3);
    ASSERT_TRUE(result.fallback);
    EXPECT_EQ(result.fallback->fallbackReason, "silence");
    EXPECT_FALSE(result.fallback->needsFallback);
}

TEST_F(TokenLoopTest, LanguageFromTheSegmentOrTheOptions) {
    decoder.script = [](int t, int) { return t == 0 ? vocab::kEnglish + 2 : (t < 4 ? 700 : vocab::kEndOfText); };
    DecodingOptions detected = textOnly();
    detected.language.reset();
    DecodingResult found = decode({vocab::kStartOfTranscript}, detected);
    EXPECT_EQ(found.language, "de");
    EXPECT_EQ(found.languageProbs.count("de"), 1u);

    DecodingResult given = decode({vocab::kStartOfTranscript}, textOnly());
    EXPECT_EQ(given.language, "en");
    EXPECT_EQ(given.languageProbs, (std::map<std::string, float>{{"en", 0.0f}}));
}

TEST_F(TokenLoopTest, DetectLanguagePicksTheBestLanguageToken) {
    DecodingInputs inputs = freshInputs({vocab::kStartOfTranscript});
    GreedyTokenSampler sampler(0.0f, vocab::kEndOfText, {});
    MLMultiArray embeddings({1, 8, 1, frames}, MLMultiArrayDataType::float16);
    struct Case {
        int favoured;
        std::string language;
    };
    // Korean wins; a favoured text token is forbidden, so the first language
    // of the flat rest decides.
    for (const Case& c : std::vector<Case>{{vocab::kEnglish + 5, "ko"}, {100, "en"}}) {
        decoder.script = [&](int, int) { return c.favoured; };
        DecodingResult result = decoder.detectLanguage(embeddings, inputs, sampler);
        EXPECT_EQ(result.language, c.language);
        EXPECT_EQ(result.languageProbs.count(c.language), 1u);
        EXPECT_TRUE(result.tokens.empty());
        EXPECT_EQ(inputs.cacheLength.value(0), 0);
    }
    decoder.knowsVocabulary = false;
    decoder.languageLogitsFilter.reset();
    EXPECT_THROW(decoder.detectLanguage(embeddings, inputs, sampler), WhisperError);
}

TEST_F(TokenLoopTest, FilterListFollowsTheOptions) {
    DecodingOptions options;
    options.suppressBlank = true;
    options.suppressTokens = {vocab::kEndOfText + 5};
    options.maxInitialTimestamp = 1.0f;
    auto filters = decoder.createLogitsFilters(options, 4);
    ASSERT_EQ(filters.size(), 3u);
    auto* timestamps = dynamic_cast<const TimestampRulesFilter*>(filters[2].get());
    ASSERT_NE(timestamps, nullptr);
    EXPECT_EQ(timestamps->maxInitialTimestampIndex, 50);
    EXPECT_EQ(dynamic_cast<const SuppressBlankFilter*>(filters[0].get())->sampleBegin, 4);
    EXPECT_TRUE(dynamic_cast<const SuppressTokensFilter*>(filters[1].get())->suppressTokens.empty());
    options.withoutTimestamps = true;
    EXPECT_EQ(decoder.createLogitsFilters(options, 4).size(), 2u);
}

}  // namespace
}  // namespace susurrant
