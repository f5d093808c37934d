#include <gtest/gtest.h>

#include "Platform/CoreML/MLDictionaryFeatureProvider.hpp"
#include "TidewaterAudio/ASR/Parakeet/ASRError.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtDecoderState.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtDecoderV2.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtDurationMapping.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtHypothesis.hpp"

namespace tidewater {
namespace {

using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;

bool allZero(const MLMultiArray& array) {
    for (std::int64_t i = 0; i < array.count(); ++i)
        if (array.value(i) != 0) return false;
    return true;
}

TEST(TdtDecoderStateTest, FreshStateIsZeroed) {
    TdtDecoderState state(2);
    for (const auto* array : {&state.hiddenState, &state.cellState}) {
        EXPECT_EQ(array->shape(), (std::vector<std::int64_t>{2, 1, 640}));
        EXPECT_EQ(array->dataType(), MLMultiArrayDataType::float32);
        EXPECT_TRUE(allZero(*array));
    }
    EXPECT_FALSE(state.lastToken || state.predictorOutput || state.timeJump);
}

TEST(TdtDecoderStateTest, MakeReportsAllocationFailureAsError) {
    try {
        TdtDecoderState::make(-1);
        FAIL();
    } catch (const ASRError& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("ASR processing failed: Failed to allocate decoder state: "));
    }
}

TEST(TdtDecoderStateTest, ResetKeepsArraysAndClearsFields) {
    TdtDecoderState state(1);
    auto hidden = state.hiddenState;
    state.hiddenState.setValue(5, 1.5);
    state.cellState.setValue(7, -2);
    state.lastToken = 3;
    state.predictorOutput = MLMultiArray({1, 1, 640}, MLMultiArrayDataType::float32);
    state.timeJump = -2;
    state.reset();
    EXPECT_EQ(state.hiddenState.dataPointer(), hidden.dataPointer());
    EXPECT_TRUE(allZero(state.hiddenState));
    EXPECT_TRUE(allZero(state.cellState));
    EXPECT_FALSE(state.lastToken || state.predictorOutput || state.timeJump);
}

TEST(TdtDecoderStateTest, UpdateTakesOnlyThePresentOutputs) {
    TdtDecoderState state(1);
    auto cell = state.cellState;
    MLMultiArray newHidden({1, 1, 640}, MLMultiArrayDataType::float32, 1.0);
    state.update(platform::coreml::MLDictionaryFeatureProvider(std::map<std::string, MLMultiArray>{{"h_out", newHidden}}));
    EXPECT_EQ(state.hiddenState.dataPointer(), newHidden.dataPointer());
    EXPECT_EQ(state.cellState.dataPointer(), cell.dataPointer());
}

TEST(TdtDurationMappingTest, MapsBinsAndRejectsOutOfRange) {
    const auto& bins = TdtConfig::defaultConfig().durationBins;
    for (std::int64_t i = 0; i < 5; ++i) EXPECT_EQ(TdtDurationMapping::mapDurationBin(i, bins), i);
    for (std::int64_t bad : {5, -1}) {
        try {
            TdtDurationMapping::mapDurationBin(bad, bins);
            FAIL() << bad;
        } catch (const ASRError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "ASR processing failed: Duration bin index out of range: " + std::to_string(bad));
        }
    }
}

TEST(TdtDecoderV2Test, ForcesTheOlderBlank) {
    const auto& defaults = ASRConfig::defaultConfig();
    ASRConfig config(16000, defaults.tdtConfig(), 1024, 0, true, 480000, true, false);
    TdtDecoderV2 decoder(config);
    EXPECT_EQ(decoder.config().tdtConfig().blankId, 1024);
    EXPECT_EQ(decoder.config().parallelChunkConcurrency(), 1);
    EXPECT_EQ(decoder.config().tdtConfig().durationBins, defaults.tdtConfig().durationBins);
}

TEST(TdtHypothesisTest, StartsEmpty) {
    TdtHypothesis hypothesis;
    EXPECT_EQ(hypothesis.score, 0);
    EXPECT_TRUE(hypothesis.ySequence.empty() && hypothesis.timestamps.empty() && hypothesis.tokenDurations.empty() &&
                hypothesis.tokenConfidences.empty());
    EXPECT_FALSE(hypothesis.lastToken.has_value());
}

}  // namespace
}  // namespace tidewater
