#include "TidewaterAudio/Diarizer/Offline/Extraction/OfflineEmbeddingExtractor.hpp"

#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizationError.hpp"
#include "TidewaterAudio/Shared/ArrayAudioSampleSource.hpp"
#include "tests/TidewaterAudio/Diarizer/Offline/OfflineTestSupport.hpp"
#include "tests/TidewaterAudio/Shared/ToolkitLogRecorder.hpp"

namespace {

using testing::HasSubstr;
using tidewater::OfflineDiarizationError;
using tidewater::OfflineDiarizerConfig;
using tidewater::OfflineEmbeddingExtractor;
using tidewater::PLDATransform;
using tidewater::SegmentationOutput;
using tidewater::TimedEmbedding;

constexpr std::size_t frames = 589;

// Per frame, per slot: the slots listed are 1 over [from, to).
struct Activity {
    std::size_t slot;
    std::size_t from;
    std::size_t to;
};

std::vector<std::vector<float>> weights(const std::vector<Activity>& activities) {
    std::vector<std::vector<float>> rows(frames, std::vector<float>(3, 0.0f));
    for (const Activity& a : activities) {
        for (std::size_t f = a.from; f < a.to; ++f) rows[f][a.slot] = 1.0f;
    }
    return rows;
}

SegmentationOutput segmentation(std::vector<std::vector<std::vector<float>>> windows, std::vector<double> offsets) {
    SegmentationOutput output;
    output.numChunks = static_cast<std::int64_t>(windows.size());
    output.speakerWeights = std::move(windows);
    output.numFrames = frames;
    output.numSpeakers = 3;
    output.chunkOffsets = std::move(offsets);
    output.frameDuration = 10.0 / frames;
    return output;
}

double cosine(const std::vector<float>& a, const std::vector<float>& b) {
    double dot = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        dot += a[i] * b[i];
        aa += a[i] * a[i];
        bb += b[i] * b[i];
    }
    return dot / std::sqrt(aa * bb);
}

class OfflineEmbeddingExtractorTest : public testing::Test {
protected:
    OfflineEmbeddingExtractor extractor(OfflineDiarizerConfig configuration = {}) const {
        return OfflineEmbeddingExtractor(models.fbankModel, models.embeddingModel,
                                         PLDATransform(models.pldaRhoModel, models.pldaPsi), configuration);
    }

    tidewater::OfflineDiarizerModels models = offlinetests::loadModelSet();
};

TEST_F(OfflineEmbeddingExtractorTest, ReadsItsShapesFromTheModels) {
    const OfflineEmbeddingExtractor e = extractor();
    EXPECT_EQ(e.fbankInputShape(), (std::vector<std::int64_t>{1, 1, 160000}));
    EXPECT_EQ(e.weightInputShape(), (std::vector<std::int64_t>{1, 589}));
    EXPECT_EQ(e.weightFrameCount(), 589);
    EXPECT_EQ(e.modelBatchLimit(), 32);
    // A model without the needed features cannot make an extractor.
    EXPECT_THAT([&] { OfflineEmbeddingExtractor(models.embeddingModel, models.embeddingModel, PLDATransform(models.pldaRhoModel, {}), {}); },
                testing::ThrowsMessage<OfflineDiarizationError>(HasSubstr("FBANK model is missing `audio` multiarray input")));
    EXPECT_THAT([&] { OfflineEmbeddingExtractor(models.fbankModel, models.fbankModel, PLDATransform(models.pldaRhoModel, {}), {}); },
                testing::ThrowsMessage<OfflineDiarizationError>(HasSubstr("Embedding model missing `fbank_features` multiarray input")));
}

TEST_F(OfflineEmbeddingExtractorTest, ShapeHelpersFallBackWhereTheModelLeavesDimensionsOpen) {
    using Constraint = platform::coreml::MLMultiArrayConstraint;
    Constraint lastOpen;
    lastOpen.shape = {1, 400, 0};
    EXPECT_EQ(OfflineEmbeddingExtractor::resolveElementCount(lastOpen, 160000), 400);
    lastOpen.shape = {0, 0};
    EXPECT_EQ(OfflineEmbeddingExtractor::resolveElementCount(lastOpen, 160000), 160000);
    EXPECT_EQ(OfflineEmbeddingExtractor::resolveElementCount(std::nullopt, 7), 7);
    EXPECT_EQ(OfflineEmbeddingExtractor::sanitizedShape(std::vector<std::int64_t>{-1, 1, 0}, {2, 1, 99}),
              (std::vector<std::int64_t>{2, 1, 99}));
    Constraint ranged;
    ranged.shapeConstraint.sizeRangeForDimension = {{1, 32}, {0, -1}};
    EXPECT_EQ(OfflineEmbeddingExtractor::dimensionHint(ranged), 2);
    EXPECT_EQ(OfflineEmbeddingExtractor::sanitizedShape(ranged, {1, 589}), (std::vector<std::int64_t>{1, 589}));
}

TEST_F(OfflineEmbeddingExtractorTest, EmbedsEachActiveSlotWithItsFramesTimesAndPLDAFeature) {
    std::vector<float> audio = offlinetests::tone(5, 0.15);
    offlinetests::append(audio, offlinetests::tone(7, 0.5));
    // Window 0: slot 0 over the first half, slot 1 over the second, slot 2
    // too short; window 1 (no offset given: placed at 10 s × index) has
    // only overlap on slot 2, so slot 2 falls back to its full mask.
    const SegmentationOutput input = segmentation(
        {weights({{0, 0, 294}, {1, 294, 589}, {2, 10, 20}}), weights({{1, 0, 300}, {2, 0, 300}})}, {0.0});
    const std::vector<TimedEmbedding> embeddings = extractor().extractEmbeddings(audio, input);
    ASSERT_EQ(embeddings.size(), 2u) << "window 1's slots share every frame, so neither has clean weight";
    EXPECT_EQ(embeddings[0].speakerIndex, 0);
    EXPECT_EQ(embeddings[0].startFrame, 0);
    EXPECT_EQ(embeddings[0].endFrame, 293);
    EXPECT_DOUBLE_EQ(embeddings[0].endTime, 294 * 10.0 / frames);
    EXPECT_EQ(embeddings[1].speakerIndex, 1);
    EXPECT_EQ(embeddings[1].startFrame, 294);
    EXPECT_DOUBLE_EQ(embeddings[1].startTime, 294 * 10.0 / frames);
    EXPECT_EQ(embeddings[1].frameWeights.size(), frames);
    // Soft and loud sound give clearly different speakers.
    EXPECT_LT(cosine(embeddings[0].embedding256, embeddings[1].embedding256), 0.9);
    const PLDATransform plda(models.pldaRhoModel, models.pldaPsi);
    for (const TimedEmbedding& embedding : embeddings) {
        EXPECT_EQ(embedding.embedding256.size(), 256u);
        EXPECT_EQ(embedding.rho128, plda.transform(embedding.embedding256));
    }
}

TEST_F(OfflineEmbeddingExtractorTest, OverlapFallsBackToTheFullMaskOnlyWhenCleanWeightIsShort) {
    OfflineDiarizerConfig configuration;
    configuration.embedding.minSegmentDurationSeconds = 5.0;  // 295 frames, above 0.2 × 589
    const std::vector<float> audio = offlinetests::tone(10, 0.15);
    // Slot 0 over 0-250 with slot 1 joining over 130-250: clean 130 frames.
    const SegmentationOutput input = segmentation({weights({{0, 0, 250}, {1, 130, 250}})}, {0.0});
    const auto fallback = extractor(configuration).extractEmbeddings(audio, input);
    ASSERT_EQ(fallback.size(), 1u);
    EXPECT_EQ(fallback[0].endFrame, 249) << "the full mask reaches into the overlap";
    const auto clean = extractor().extractEmbeddings(audio, input);
    ASSERT_EQ(clean.size(), 1u);
    EXPECT_EQ(clean[0].endFrame, 129);
}

TEST_F(OfflineEmbeddingExtractorTest, MaskSimilarityReusesAnEmbeddingWithinOneBatchOnly) {
    OfflineDiarizerConfig configuration;
    configuration.embedding.skipStrategy = OfflineDiarizerConfig::EmbeddingSkipStrategy::maskSimilarity(0.9f);
    std::vector<float> audio = offlinetests::tone(2, 0.15);
    offlinetests::append(audio, offlinetests::tone(12, 0.5));
    const auto window = weights({{0, 0, 589}});
    const auto reused = extractor(configuration).extractEmbeddings(audio, segmentation({window, window}, {0.0, 2.0}));
    ASSERT_EQ(reused.size(), 2u);
    EXPECT_EQ(reused[0].embedding256, reused[1].embedding256);
    configuration.embedding.batchSize = 1;
    const auto fresh = extractor(configuration).extractEmbeddings(audio, segmentation({window, window}, {0.0, 2.0}));
    ASSERT_EQ(fresh.size(), 2u);
    EXPECT_NE(fresh[0].embedding256, fresh[1].embedding256);
}

TEST_F(OfflineEmbeddingExtractorTest, SkipsWindowsWithoutFramesOrAudio) {
    toolkittests::ToolkitLogRecorder log;
    const auto none = extractor().extractEmbeddings(offlinetests::tone(3, 0.5),
                                                    segmentation({{}, weights({{0, 0, 589}})}, {0.0, 3.0}));
    EXPECT_TRUE(none.empty());
    EXPECT_THAT(log.messages("OfflineEmbedding"), testing::Contains("Embedding extractor produced no valid speaker masks"));
}

TEST_F(OfflineEmbeddingExtractorTest, EmbedSpanWeightsTheFramesOfTheSpan) {
    const std::vector<float> audio = offlinetests::tone(10, 0.5);
    const tidewater::ArrayAudioSampleSource source(audio);
    const OfflineEmbeddingExtractor e = extractor();
    const std::vector<float> span = e.embedSpan(source, 0.0, 5.0);
    // 80000 of 160000 samples weight round(294.5) = 295 frames.
    std::vector<float> window(160000, 0.0f);
    std::copy(audio.begin(), audio.begin() + 80000, window.begin());
    std::vector<float> mask(589, 0.0f);
    std::fill(mask.begin(), mask.begin() + 295, 1.0f);
    EXPECT_EQ(span, e.runEmbeddingModel(e.runFbankModel(e.prepareFbankInput(window.data(), 80000)), e.prepareWeightsInput(mask)));
    EXPECT_EQ(e.embedSpan(source, 0.0, 30.0), e.embedSpan(source, 0.0, 10.0));
    EXPECT_THAT([&] { e.embedSpan(source, 3.0, 3.0); },
                testing::ThrowsMessage<OfflineDiarizationError>(HasSubstr("embedSpan: empty span [3.0s, 3.0s)")));
}

}  // namespace
