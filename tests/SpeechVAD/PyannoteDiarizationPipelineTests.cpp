#include <gtest/gtest.h>

#include "AudioCommon/Errors/AudioModelError.hpp"
#include "Platform/MLX/MLX.hpp"
#include "SpeechVAD/Pyannote/PyannoteDiarizationPipeline.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace speechvad {
namespace {

using audiocommon::DiarizedSegment;
using audiocommon::SpeechSegment;
using Tracks = std::array<std::vector<float>, 3>;

constexpr std::int64_t rate = 16000;
constexpr int frames = 589;

// A track active (0.9) on the frames [first, last) of each range.
std::vector<float> track(const std::vector<std::pair<int, int>>& ranges) {
    std::vector<float> probabilities(frames, 0.0f);
    for (auto [first, last] : ranges) {
        for (int k = first; k < last; ++k) probabilities[static_cast<std::size_t>(k)] = 0.9f;
    }
    return probabilities;
}

int frameAt(float seconds) { return static_cast<int>(seconds / 0.016977929f + 0.5f); }

// Stand-in models: every window gets `tracks`; embedding k is the k-th unit
// vector, so no two embeddings join.
struct FakeModels {
    Tracks tracks{track({{0, frames}}), track({}), track({})};
    std::optional<std::vector<SpeechSegment>> speech;
    int segmentCalls = 0;
    std::vector<std::size_t> embeddedLengths;

    PyannoteDiarizationPipeline pipeline() {
        PyannoteDiarizationPipeline::Stages stages;
        stages.segment = [this](const std::vector<float>& window) {
            EXPECT_EQ(window.size(), 160000u);
            ++segmentCalls;
            return tracks;
        };
        stages.embed = [this](const std::vector<float>& audio) {
            std::vector<float> embedding(8, 0.0f);
            embedding[embeddedLengths.size() % 8] = 1.0f;
            embeddedLengths.push_back(audio.size());
            return embedding;
        };
        if (speech) stages.detectSpeech = [this](const std::vector<float>&) { return *speech; };
        return PyannoteDiarizationPipeline(stages, SegmentationConfig::defaultConfig());
    }
};

std::vector<float> seconds(float duration) {
    return std::vector<float>(static_cast<std::size_t>(duration * static_cast<float>(rate)), 0.01f);
}

void expectSegments(const std::vector<DiarizedSegment>& actual, const std::vector<DiarizedSegment>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].startTime, expected[i].startTime, 1e-3) << i;
        EXPECT_NEAR(actual[i].endTime, expected[i].endTime, 1e-3) << i;
        EXPECT_EQ(actual[i].speakerId, expected[i].speakerId) << i;
    }
}

TEST(PyannoteDiarizationPipelineTest, EachWindowSpeaksForTheRecordingHalfwayToItsNeighbours) {
    struct Case {
        float duration;
        std::vector<DiarizedSegment> owned;
    };
    const std::vector<Case> cases = {
        {25, {{0, 7.5f, 0}, {7.5f, 12.5f, 1}, {12.5f, 17.5f, 2}, {17.5f, 25, 3}}},
        // The last window is aligned with the end, at 12 s.
        {22, {{0, 7.5f, 0}, {7.5f, 12.5f, 1}, {12.5f, 16, 2}, {16, 22, 3}}},
        // One window, padded to ten seconds, that ends with the audio.
        {4, {{0, 4, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        FakeModels models;
        const DiarizationResult result =
            models.pipeline().diarize(seconds(c.duration), rate, DiarizationConfig::defaultConfig());
        expectSegments(result.segments, c.owned);
        EXPECT_EQ(result.numSpeakers, static_cast<std::int64_t>(c.owned.size()));
        ASSERT_EQ(result.speakerEmbeddings.size(), c.owned.size());
        for (std::size_t k = 0; k < c.owned.size(); ++k) EXPECT_EQ(result.speakerEmbeddings[k][k], 1.0f);
    }
}

TEST(PyannoteDiarizationPipelineTest, ProgressComesBeforeEveryWindowOfBothPassesAndCanStopTheRun) {
    FakeModels models;
    std::vector<std::pair<float, std::string>> reports;
    models.pipeline().diarize(seconds(25), rate, DiarizationConfig::defaultConfig(),
                              [&](float fraction, const std::string& text) {
                                  reports.emplace_back(fraction, text);
                                  return true;
                              });
    const std::vector<std::pair<float, std::string>> expected = {
        {0.125f, "Segmenting 1/4"}, {0.25f, "Segmenting 2/4"}, {0.375f, "Segmenting 3/4"}, {0.5f, "Segmenting 4/4"},
        {0.625f, "Embedding 1/4"},  {0.75f, "Embedding 2/4"},  {0.875f, "Embedding 3/4"},  {1.0f, "Embedding 4/4"}};
    EXPECT_EQ(reports, expected);

    FakeModels stopped;
    const DiarizationResult result =
        stopped.pipeline().diarize(seconds(25), rate, DiarizationConfig::defaultConfig(),
                                   [](float, const std::string& text) { return text != "Segmenting 2/4"; });
    EXPECT_TRUE(result.segments.empty());
    EXPECT_EQ(stopped.segmentCalls, 1);

    FakeModels empty;
    int calls = 0;
    EXPECT_EQ(empty.pipeline().diarize({}, rate, DiarizationConfig::defaultConfig(), [&](float, const std::string&) {
        ++calls;
        return true;
    }).numSpeakers, 0);
    EXPECT_EQ(calls, 0);
}

TEST(PyannoteDiarizationPipelineTest, OnlySoloSpeechOfHalfASecondGivesAnEmbeddingAndASpeaker) {
    FakeModels models;
    // Speaker 0 talks 0–4 s; speaker 1 only over it (3–3.4 s); speaker 2
    // alone for 0.45 s, too little to be recognised.
    models.tracks = {track({{0, frameAt(4)}}), track({{frameAt(3), frameAt(3.4f)}}),
                     track({{frameAt(6), frameAt(6.45f)}})};
    const DiarizationResult result = models.pipeline().diarize(seconds(10), rate, DiarizationConfig::defaultConfig());
    ASSERT_EQ(models.embeddedLengths.size(), 1u);
    const int soloFrames = frameAt(4) - (frameAt(3.4f) - frameAt(3));
    EXPECT_NEAR(static_cast<double>(models.embeddedLengths[0]), soloFrames * 0.016977929 * rate, soloFrames);
    expectSegments(result.segments, {{0, frameAt(4) * 0.016977929f, 0}});
}

TEST(PyannoteDiarizationPipelineTest, ShortRegionsAreDroppedAndSpeechCoverDecides) {
    FakeModels models;
    // 17 frames are 0.289 s, 18 frames 0.306 s.
    models.tracks = {track({{0, 60}, {300, 317}, {400, 418}}), track({}), track({})};
    DiarizationResult result = models.pipeline().diarize(seconds(10), rate, DiarizationConfig::defaultConfig());
    expectSegments(result.segments, {{0, 60 * 0.016977929f, 0}, {400 * 0.016977929f, 418 * 0.016977929f, 0}});

    // One two-second region against detected speech covering 49 % and 50 % of it.
    const float end = 118 * 0.016977929f;
    struct Case {
        std::vector<SpeechSegment> speech;
        std::vector<DiarizedSegment> expected;
    };
    const std::vector<Case> cases = {
        {{{0, 0.49f * end}}, {}},
        {{{0.2f, 0.2f + 0.3f * end}, {1.0f, 1.0f + 0.201f * end}}, {{0.2f, 1.0f + 0.201f * end, 0}}},
    };
    for (const Case& c : cases) {
        FakeModels masked;
        masked.tracks = {track({{0, 118}}), track({}), track({})};
        masked.speech = c.speech;
        expectSegments(masked.pipeline().diarize(seconds(10), rate, DiarizationConfig::defaultConfig()).segments,
                       c.expected);
    }

    FakeModels silent;
    silent.speech = std::vector<SpeechSegment>{};
    std::vector<std::string> texts;
    const DiarizationResult none = silent.pipeline().diarize(
        seconds(10), rate, DiarizationConfig::defaultConfig(), [&](float, const std::string& text) {
            texts.push_back(text);
            return true;
        });
    EXPECT_EQ(texts, std::vector<std::string>{"VAD pre-filtering"});
    EXPECT_EQ(none.numSpeakers, 0);
    EXPECT_EQ(silent.segmentCalls, 0);
}

TEST(PyannoteDiarizationPipelineTest, ExtractingASpeakerTakesTheClosestCentroidAndRefusesAnotherLength) {
    FakeModels models;
    std::vector<float> target(8, 0.0f);
    target[2] = 0.9f;
    target[1] = 0.1f;
    const std::vector<SpeechSegment> segments =
        models.pipeline().extractSpeaker(seconds(25), rate, target, DiarizationConfig::defaultConfig());
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_NEAR(segments[0].startTime, 12.5f, 1e-3);
    EXPECT_NEAR(segments[0].endTime, 17.5f, 1e-3);

    EXPECT_THROW(models.pipeline().extractSpeaker(seconds(25), rate, std::vector<float>(5, 1.0f),
                                                  DiarizationConfig::defaultConfig()),
                 audiocommon::AudioModelError);
}

TEST(PyannoteDiarizationPipelineTest, TheRealNetworksWithRandomWeightsGiveAConsistentResult) {
    namespace mlx = platform::mlx;
    mlx::random::seed(61);
    auto segmentation = std::make_shared<SegmentationModel>();
    mlx::WeightMap weights;
    for (const auto& [key, value] : segmentation->parameters()) weights[key] = mlx::random::uniform(-0.3, 0.3, value.shape());
    segmentation->update(weights);
    auto network = std::make_shared<WeSpeakerNetwork>();
    network->update({{"embedding.weight", mlx::random::uniform(-0.02, 0.02, {256, 5120})},
                     {"embedding.bias", mlx::random::uniform(-0.02, 0.02, {256})}});
    PyannoteDiarizationPipeline pipeline(segmentation, SegmentationConfig::defaultConfig(),
                                         std::make_shared<WeSpeakerModel>(network), nullptr);

    const std::vector<float> audio = mlx::random::uniform(-0.5, 0.5, {4 * rate}).toVector<float>();
    DiarizationConfig permissive;
    permissive.onset = 0.1f;
    permissive.offset = 0.05f;
    const DiarizationResult result = pipeline.diarize(audio, rate, permissive);
    EXPECT_EQ(static_cast<std::int64_t>(result.speakerEmbeddings.size()), result.numSpeakers);
    for (const DiarizedSegment& segment : result.segments) {
        EXPECT_LE(segment.endTime, 4.0f + 1e-4);
        EXPECT_LT(segment.speakerId, result.numSpeakers);
    }
    for (const std::vector<float>& embedding : result.speakerEmbeddings) EXPECT_EQ(embedding.size(), 256u);
}

TEST(PyannoteDiarizationPipelineTest, LoadsBothModelsFromTheCacheBaseWithProgressInOrder) {
    namespace mlx = platform::mlx;
    namespace downloader = audiocommon::HuggingFaceDownloader;
    testsupport::TempDir base;
    const std::string segmentationId = "tests/segmentation";
    mlx::saveSafetensors(downloader::getCacheDirectory(segmentationId, base.path(), "son-vale") / "model.safetensors",
                         SegmentationModel().parameters());
    mlx::saveSafetensors(
        downloader::getCacheDirectory(WeSpeakerModel::defaultModelId, base.path(), "son-vale") / "model.safetensors",
        WeSpeakerNetwork().parameters());

    std::vector<std::pair<double, std::string>> reports;
    auto pipeline = PyannoteDiarizationPipeline::fromPretrained(
        segmentationId, std::nullopt, WeSpeakerEngine::mlx, false, base.path(), true,
        [&](double fraction, const std::string& text) { reports.emplace_back(fraction, text); });
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front(), (std::pair<double, std::string>{0.0, "Downloading segmentation model..."}));
    EXPECT_EQ(reports.back(), (std::pair<double, std::string>{1.0, "Ready"}));
    EXPECT_NE(std::find(reports.begin(), reports.end(),
                        std::pair<double, std::string>{0.3, "Downloading speaker embedding model..."}),
              reports.end());
    for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].first, reports[i - 1].first) << reports[i].second;
    EXPECT_EQ(pipeline->inputSampleRate(), 16000);
    EXPECT_EQ(pipeline->embeddingModel()->embeddingDimension(), 256);
}

}  // namespace
}  // namespace speechvad
