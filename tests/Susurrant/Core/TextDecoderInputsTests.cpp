#include <gtest/gtest.h>

#include "HollowfenCore/Logging/Logging.hpp"
#include "Susurrant/Core/TextDecoder.hpp"
#include "Susurrant/Utilities/ModelUtilities.hpp"
#include "Susurrant/Utilities/WhisperError.hpp"
#include "tests/Platform/CoreML/MILCases.hpp"
#include "tests/Susurrant/Support/EnglishWhisperVocabulary.hpp"
#include "tests/Susurrant/Support/WhisperBundles.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace susurrant {
namespace {

using hollowfen::Logging;
using platform::coreml::MLComputeUnits;
using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;
namespace vocab = susurrant::testing;

constexpr double hidden = -10000.0;

class TextDecoderInputsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<testsupport::TempDir>();
        susurrant::testing::generateWhisperBundles(folder->path() / "bundles");
        vocab::writeEnglishWhisperTokenizer(folder->path() / "tokenizer");
        tokenizer = ModelUtilities::loadTokenizer(ModelVariant::tinyEn, std::nullopt, {folder->path() / "tokenizer"});
    }
    static void TearDownTestSuite() {
        tokenizer.reset();
        folder.reset();
    }
    void SetUp() override {
        decoder.loadModel(bundle("fp16"), MLComputeUnits::cpuOnly, false);
        decoder.tokenizer = tokenizer;
    }
    static std::filesystem::path bundle(const std::string& type) {
        return folder->path() / "bundles" / ("LookupDecoder-" + type + ".mlmodelc");
    }
    static std::vector<double> values(const MLMultiArray& array) {
        std::vector<double> all;
        for (std::int64_t i = 0; i < array.count(); ++i) all.push_back(array.value(i));
        return all;
    }
    static std::vector<double> freshMask(std::size_t columns, double open, double closed) {
        std::vector<double> mask(columns, closed);
        mask[0] = open;
        return mask;
    }

    static inline std::unique_ptr<testsupport::TempDir> folder;
    static inline std::shared_ptr<const WhisperTokenizer> tokenizer;
    TextDecoder decoder;
};

TEST_F(TextDecoderInputsTest, FreshInputsFollowTheModel) {
    EXPECT_EQ(decoder.kvCacheEmbedDim(), 6);
    EXPECT_EQ(decoder.kvCacheMaxSequenceLength(), 12);
    EXPECT_EQ(decoder.windowSize(), 100);
    EXPECT_EQ(decoder.embedSize(), 32);
    EXPECT_EQ(decoder.logitsSize(), 40);
    EXPECT_TRUE(decoder.supportsWordTimestamps());

    DecodingInputs inputs = decoder.prepareDecoderInputs({vocab::kStartOfTranscript});
    EXPECT_EQ(inputs.initialPrompt, std::vector<int>{vocab::kStartOfTranscript});
    EXPECT_EQ(inputs.keyCache.shape(), (std::vector<std::int64_t>{1, 6, 1, 12}));
    EXPECT_EQ(inputs.keyCache.dataType(), MLMultiArrayDataType::float16);
    EXPECT_EQ(inputs.alignmentWeights.shape(), (std::vector<std::int64_t>{12, 100}));
    EXPECT_EQ(values(inputs.decoderKeyPaddingMask), freshMask(12, 0, hidden));
    EXPECT_EQ(values(inputs.kvCacheUpdateMask), freshMask(12, 1, 0));
    EXPECT_EQ(inputs.cacheLength.value(0), 0);
    EXPECT_EQ(inputs.inputIds.value(0), 0);

    TextDecoder wide;
    wide.loadModel(bundle("fp32"), MLComputeUnits::cpuOnly, false);
    EXPECT_EQ(wide.prepareDecoderInputs({}).keyCache.dataType(), MLMultiArrayDataType::float32);
}

TEST_F(TextDecoderInputsTest, ModelsWithoutTheCacheInputsAreRefused) {
    struct Case {
        std::string bundle;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{{"MelSpectrogram.mlmodelc", "Unable to determine kvCacheEmbedDim"}}) {
        TextDecoder other;
        other.loadModel(folder->path() / "bundles" / c.bundle, MLComputeUnits::cpuOnly, false);
        try {
            other.prepareDecoderInputs({});
            FAIL() << c.bundle;
        } catch (const WhisperError& error) {
            EXPECT_EQ(error.kind(), WhisperError::Kind::prepareDecoderInputsFailed);
            EXPECT_EQ(error.message(), c.message);
        }
    }
    TextDecoder empty;
    EXPECT_FALSE(empty.predictLogits({MLMultiArray({1}, MLMultiArrayDataType::int32), MLMultiArray({1}, MLMultiArrayDataType::int32),
                                      MLMultiArray({1}, MLMultiArrayDataType::int32), MLMultiArray({1}, MLMultiArrayDataType::int32),
                                      MLMultiArray({1}, MLMultiArrayDataType::int32), MLMultiArray({1}, MLMultiArrayDataType::int32),
                                      MLMultiArray({1}, MLMultiArrayDataType::int32)})
                     .logits);
}

TEST_F(TextDecoderInputsTest, PrefillSequences) {
    const int sot = vocab::kStartOfTranscript, prev = vocab::kStartOfPrevious;
    std::vector<std::int64_t> longPrompt;
    for (int i = 0; i < 200; ++i) longPrompt.push_back(i % 50 == 0 ? vocab::kTimeBegin + i : 1000 + i);
    std::vector<int> keptPrompt = {prev};
    for (int i = 89; i < 200; ++i) {
        if (i % 50 != 0) keptPrompt.push_back(1000 + i);
    }
    std::vector<int> keptPrefix;
    for (int i = 88; i < 200; ++i) {
        if (i % 50 != 0) keptPrefix.push_back(1000 + i);
    }

    struct Case {
        const char* name;
        bool multilingual;
        std::optional<DecodingOptions> options;
        std::vector<int> expected;
    };
    DecodingOptions plain;
    DecodingOptions noTimestamps;
    noTimestamps.withoutTimestamps = true;
    DecodingOptions translate;
    translate.task = DecodingTask::translate;
    translate.language = "de";
    DecodingOptions unknownLanguage;
    unknownLanguage.language = "xx";
    DecodingOptions emptyPrompt;
    emptyPrompt.promptTokens = std::vector<std::int64_t>{};
    DecodingOptions prompted;
    prompted.promptTokens = longPrompt;
    DecodingOptions prefixed;
    prefixed.prefixTokens = longPrompt;

    std::vector<int> promptedExpected = keptPrompt;
    promptedExpected.insert(promptedExpected.end(), {sot, vocab::kEnglish, vocab::kTranscribe, vocab::kTimeBegin});
    std::vector<int> prefixedExpected = {sot, vocab::kTimeBegin};
    prefixedExpected.insert(prefixedExpected.end(), keptPrefix.begin(), keptPrefix.end());
    ASSERT_EQ(keptPrompt.size(), 1u + 111u - 2u);

    const std::vector<Case> cases = {
        {"no options", true, std::nullopt, {sot}},
        {"English-only", false, plain, {sot, vocab::kTimeBegin}},
        {"multilingual", true, plain, {sot, vocab::kEnglish, vocab::kTranscribe, vocab::kTimeBegin}},
        {"without timestamps", true, noTimestamps, {sot, vocab::kEnglish, vocab::kTranscribe, vocab::kNoTimestamps}},
        {"translate to German", true, translate, {sot, vocab::kEnglish + 2, vocab::kTranslate, vocab::kTimeBegin}},
        {"unknown language", true, unknownLanguage, {sot, vocab::kEnglish, vocab::kTranscribe, vocab::kTimeBegin}},
        {"empty prompt", false, emptyPrompt, {prev, sot, vocab::kTimeBegin}},
        {"200 prompt tokens", true, prompted, promptedExpected},
        {"200 prefix tokens", false, prefixed, prefixedExpected},
    };
    for (const Case& c : cases) {
        decoder.isModelMultilingual = c.multilingual;
        DecodingInputs inputs = decoder.prepareDecoderInputs({sot});
        EXPECT_EQ(decoder.prefillDecoderInputs(inputs, c.options).initialPrompt, c.expected) << c.name;
    }
    TextDecoder noTokenizer;
    DecodingInputs inputs = decoder.prepareDecoderInputs({sot});
    EXPECT_THROW(noTokenizer.prefillDecoderInputs(inputs, plain), WhisperError);
}

TEST_F(TextDecoderInputsTest, StepOutputsGoToColumnAndRow) {
    DecodingInputs inputs = decoder.prepareDecoderInputs({});
    MLMultiArray embeds({1, 32, 1, 100}, MLMultiArrayDataType::float16);
    inputs.inputIds.setValue(0, 3);
    auto output = decoder.predictLogits({inputs.inputIds, inputs.cacheLength, inputs.keyCache, inputs.valueCache,
                                         inputs.kvCacheUpdateMask, embeds, inputs.decoderKeyPaddingMask});
    ASSERT_TRUE(output.logits && output.cache && output.cache->alignmentWeights);
    std::map<std::string, MLMultiArray> produced = {{"logits", *output.logits},
                                                    {"key_cache_updates", *output.cache->keyCache},
                                                    {"value_cache_updates", *output.cache->valueCache},
                                                    {"alignment_heads_weights", *output.cache->alignmentWeights}};
    coremltests::checkOutputs(bundle("fp16"), platform::coreml::MLDictionaryFeatureProvider(produced));

    TextDecoder::updateKVCache(inputs.keyCache, *output.cache->keyCache, inputs.valueCache, *output.cache->valueCache, 5);
    TextDecoder::updateAlignmentWeights(inputs.alignmentWeights, *output.cache->alignmentWeights, 5);
    for (std::int64_t row = 0; row < 6; ++row) {
        for (std::int64_t column = 0; column < 12; ++column) {
            const double expectedKey = column == 5 ? output.cache->keyCache->value(row) : 0.0;
            const double expectedValue = column == 5 ? output.cache->valueCache->value(row) : 0.0;
            EXPECT_EQ(inputs.keyCache.value({0, row, 0, column}), expectedKey);
            EXPECT_EQ(inputs.valueCache.value({0, row, 0, column}), expectedValue);
        }
    }
    for (std::int64_t row = 0; row < 12; ++row) {
        for (std::int64_t frame = 0; frame < 100; frame += 7) {
            const double expected = row == 6 ? output.cache->alignmentWeights->value(frame) : 0.0;
            EXPECT_EQ(inputs.alignmentWeights.value({row, frame}), expected) << row;
        }
    }
    EXPECT_THROW(TextDecoder::updateKVCache(inputs.keyCache, *output.cache->keyCache, inputs.valueCache,
                                            *output.cache->valueCache, 12),
                 WhisperError);
    EXPECT_THROW(TextDecoder::updateAlignmentWeights(inputs.alignmentWeights, *output.cache->alignmentWeights, 11),
                 WhisperError);
}

TEST_F(TextDecoderInputsTest, FloatCachesTakeFloatUpdates) {
    TextDecoder wide;
    wide.loadModel(bundle("fp32"), MLComputeUnits::cpuOnly, false);
    DecodingInputs inputs = wide.prepareDecoderInputs({});
    auto output = wide.predictLogits({inputs.inputIds, inputs.cacheLength, inputs.keyCache, inputs.valueCache,
                                      inputs.kvCacheUpdateMask, MLMultiArray({1, 32, 1, 100}, MLMultiArrayDataType::float16),
                                      inputs.decoderKeyPaddingMask});
    ASSERT_EQ(output.cache->keyCache->dataType(), MLMultiArrayDataType::float32);
    TextDecoder::updateKVCache(inputs.keyCache, *output.cache->keyCache, inputs.valueCache, *output.cache->valueCache, 0);
    for (std::int64_t row = 0; row < 6; ++row) {
        EXPECT_EQ(inputs.keyCache.value({0, row, 0, 0}), output.cache->keyCache->value(row));
    }
}

TEST_F(TextDecoderInputsTest, ResetRestoresTheMasksAndKeepsTheCaches) {
    DecodingInputs inputs = decoder.prepareDecoderInputs({});
    for (std::int64_t i = 0; i < 12; ++i) {
        inputs.decoderKeyPaddingMask.setValue(i, 0);
        inputs.kvCacheUpdateMask.setValue(i, i == 8 ? 1 : 0);
        inputs.keyCache.setValue(i, 0.5);
    }
    inputs.cacheLength.setValue(0, 8);
    inputs.reset(12);
    EXPECT_EQ(values(inputs.decoderKeyPaddingMask), freshMask(12, 0, hidden));
    EXPECT_EQ(values(inputs.kvCacheUpdateMask), freshMask(12, 1, 0));
    EXPECT_EQ(inputs.cacheLength.value(0), 0);
    EXPECT_EQ(inputs.keyCache.value(11), 0.5);

    for (std::int64_t i = 0; i < 12; ++i) inputs.decoderKeyPaddingMask.setValue(i, 0);
    inputs.kvCacheUpdateMask.setValue(9, 1);
    inputs.reset(6);
    std::vector<double> padding = freshMask(12, 0, hidden);
    std::fill(padding.begin() + 6, padding.end(), 0.0);
    EXPECT_EQ(values(inputs.decoderKeyPaddingMask), padding);
    EXPECT_EQ(inputs.kvCacheUpdateMask.value(9), 1);
    inputs.reset(500);  // cut to the real width
    EXPECT_EQ(values(inputs.decoderKeyPaddingMask), freshMask(12, 0, hidden));
}

TEST_F(TextDecoderInputsTest, DebugCachesWritesHeaderAndRows) {
    std::vector<std::string> lines;
    Logging::updateLogLevel(Logging::LogLevel::debug);
    Logging::updateCallback([&](const std::string& line) { lines.push_back(line); });
    decoder.debugCaches(decoder.prepareDecoderInputs({}), 0, 0);
    Logging::updateLogLevel(Logging::LogLevel::none);
    Logging::updateCallback(nullptr);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1], "Cache Length:  0 Input Token:    0");
    EXPECT_EQ(lines[3], " 0.000000 |  0.000000 |  0.000000 |           1 |            0 | 0");
    EXPECT_EQ(lines[6], " 0.000000 |  0.000000 |  0.000000 |           0 |       -10000 | 3");
}

}  // namespace
}  // namespace susurrant
