#include "TidewaterAudio/Diarizer/Extraction/EmbeddingExtractor.hpp"

#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TidewaterAudio/Diarizer/Core/DiarizerError.hpp"
#include "tests/TidewaterAudio/Diarizer/Core/ScriptedDiarizerModels.hpp"

namespace {

using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;
using tidewater::EmbeddingExtractor;
using Outputs = std::map<std::string, MLMultiArray>;

// Answers with row 0 = the number of the call, in every value.
std::shared_ptr<diarizertests::ScriptedModel> countingModel() {
    auto calls = std::make_shared<int>(0);
    return std::make_shared<diarizertests::ScriptedModel>([calls](const diarizertests::Inputs&) {
        MLMultiArray embedding({3, 256}, MLMultiArrayDataType::float32);
        ++*calls;
        for (std::int64_t i = 0; i < 256; ++i) embedding.setValue({0, i}, *calls);
        return Outputs{{"embedding", embedding}};
    });
}

std::vector<float> ramp(std::size_t count) {
    std::vector<float> values(count);
    std::iota(values.begin(), values.end(), 1.0f);
    return values;
}

TEST(EmbeddingExtractorTest, AShortWindowAndItsMaskFramesAreRepeated) {
    const auto model = countingModel();
    const EmbeddingExtractor extractor(model);
    const auto audio = ramp(80000);
    const auto mask = ramp(589);
    extractor.getEmbeddings(audio, {mask}, 0.0f);
    ASSERT_EQ(model->calls.size(), 1u);
    const auto& waveform = model->calls[0].at("waveform");
    ASSERT_EQ(waveform.size(), 480000u);
    EXPECT_EQ(waveform[79999], 80000.0f);
    EXPECT_EQ(waveform[80000], 1.0f);
    EXPECT_EQ(waveform[159999], 80000.0f);
    EXPECT_EQ(waveform[160000], 0.0f);
    // (589 × 80000 + 80000) ÷ 160000 = 295 frames cover the audio.
    const auto& row = model->calls[0].at("mask");
    ASSERT_EQ(row.size(), 3u * 589u);
    EXPECT_EQ(row[294], 295.0f);
    EXPECT_EQ(row[295], 1.0f);
    EXPECT_EQ(row[588], 294.0f);
    EXPECT_EQ(std::accumulate(row.begin() + 589, row.end(), 0.0f), 0.0f);
}

TEST(EmbeddingExtractorTest, AFullWindowIsTakenAsItIs) {
    const auto model = countingModel();
    const EmbeddingExtractor extractor(model);
    const auto audio = ramp(200000);
    extractor.getEmbeddings(audio, {ramp(589)}, 0.0f);
    const auto& waveform = model->calls[0].at("waveform");
    EXPECT_EQ(waveform[159999], 160000.0f);
    EXPECT_EQ(waveform[160000], 160001.0f);
    EXPECT_EQ(model->calls[0].at("mask")[588], 589.0f);
}

TEST(EmbeddingExtractorTest, QuietMasksGetZerosWithoutAPrediction) {
    const auto model = countingModel();
    const EmbeddingExtractor extractor(model);
    const std::vector<float> audio(160000, 0.1f);
    const std::vector<float> ten(589, 0.0f), below(589, 0.0f), zeros(589, 0.0f);
    std::vector<float> exactly = ten, under = below;
    std::fill(exactly.begin(), exactly.begin() + 10, 1.0f);
    std::fill(under.begin(), under.begin() + 9, 1.0f);
    const auto embeddings = extractor.getEmbeddings(audio, {exactly, under, exactly}, 10.0f);
    ASSERT_EQ(embeddings.size(), 3u);
    EXPECT_EQ(embeddings[0], std::vector<float>(256, 1.0f));
    EXPECT_EQ(embeddings[1], std::vector<float>(256, 0.0f));
    EXPECT_EQ(embeddings[2], std::vector<float>(256, 2.0f));
    EXPECT_EQ(model->calls.size(), 2u);

    // Zero activity against a threshold of zero still runs the network.
    extractor.getEmbeddings(audio, {zeros}, 0.0f);
    EXPECT_EQ(model->calls.size(), 3u);
    EXPECT_TRUE(extractor.getEmbeddings(audio, {}, 0.0f).empty());
    EXPECT_EQ(model->calls.size(), 3u);
}

TEST(EmbeddingExtractorTest, OutputsWithoutAnEmbeddingAndFailures) {
    const auto silent = std::make_shared<diarizertests::ScriptedModel>([](const diarizertests::Inputs&) { return Outputs{}; });
    const std::vector<float> audio(160000, 0.1f), mask(589, 1.0f);
    EXPECT_EQ(EmbeddingExtractor(silent).getEmbeddings(audio, {mask}, 1.0f).at(0), std::vector<float>(256, 0.0f));

    const auto small = std::make_shared<diarizertests::ScriptedModel>([](const diarizertests::Inputs&) {
        return Outputs{{"embedding", MLMultiArray({1, 128}, MLMultiArrayDataType::float32)}};
    });
    EXPECT_THROW(EmbeddingExtractor(small).getEmbeddings(audio, {mask}, 1.0f), tidewater::DiarizerError);

    const auto broken = std::make_shared<diarizertests::ScriptedModel>(
        [](const diarizertests::Inputs&) -> Outputs { throw std::runtime_error("prediction failed"); });
    EXPECT_THROW(EmbeddingExtractor(broken).getEmbeddings(audio, {mask, mask}, 1.0f), std::runtime_error);
}

}  // namespace
