#include <cmath>
#include <fstream>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "AudioCommon/Errors/AudioModelError.hpp"
#include "SpeechVAD/Sortformer/SortformerDiarizer.hpp"
#include "tests/Platform/CoreML/MILCases.hpp"
#include "tests/SpeechVAD/GeneratedCoreMLModel.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace speechvad {
namespace {

using audiocommon::DiarizedSegment;
constexpr std::int64_t rate = 16000;
constexpr std::int64_t width = 512;

// A model that follows the contract: one encoder frame per 8 mel frames,
// predictions for the valid memory rows and then the chunk's frames. Its
// speakers come from `active` by absolute encoder frame, and every
// embedding row carries its own running number.
struct FakeModel : SortformerPredicting {
    std::function<bool(std::int64_t frame, std::int64_t speaker)> active = [](std::int64_t, std::int64_t) { return false; };
    std::set<std::int64_t> failingCalls;
    mutable std::int64_t calls = 0;
    mutable std::int64_t rowsMade = 0;
    mutable std::vector<std::int64_t> chunkLengths;
    mutable std::vector<std::pair<std::int64_t, std::int64_t>> memoryLengths;

    SortformerOutput predict(const std::vector<float>&, std::int64_t chunkLength, const std::vector<float>&,
                             std::int64_t spkcacheLength, const std::vector<float>&, std::int64_t fifoLength) const override {
        const std::int64_t call = calls++;
        chunkLengths.push_back(chunkLength);
        memoryLengths.emplace_back(spkcacheLength, fifoLength);
        if (failingCalls.count(call)) throw std::runtime_error("the device was lost");
        SortformerOutput output;
        output.validEmbFrames = (chunkLength + 7) / 8;
        output.encoderEmbFrames = output.validEmbFrames;
        for (std::int64_t j = 0; j < output.validEmbFrames; ++j) output.encoderEmbs.insert(output.encoderEmbs.end(), width, static_cast<float>(rowsMade++));
        output.predsFrames = spkcacheLength + fifoLength + output.validEmbFrames;
        output.speakerPreds.assign(static_cast<std::size_t>(output.predsFrames * 4), 0.0f);
        const std::int64_t firstFrame = (call * 48 - std::min<std::int64_t>(call * 48, 8)) / 8;
        for (std::int64_t j = 0; j < output.validEmbFrames; ++j) {
            for (std::int64_t speaker = 0; speaker < 4; ++speaker) {
                const auto row = static_cast<std::size_t>((spkcacheLength + fifoLength + j) * 4 + speaker);
                output.speakerPreds[row] = active(firstFrame + j, speaker) ? 0.9f : 0.1f;
            }
        }
        return output;
    }
};

std::vector<float> silence(float seconds) { return std::vector<float>(static_cast<std::size_t>(seconds * rate), 0.0f); }

void expectSegments(const std::vector<DiarizedSegment>& actual, const std::vector<DiarizedSegment>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].startTime, expected[i].startTime, 1e-4) << i;
        EXPECT_NEAR(actual[i].endTime, expected[i].endTime, 1e-4) << i;
        EXPECT_EQ(actual[i].speakerId, expected[i].speakerId) << i;
    }
}

TEST(SortformerDiarizerTest, TenSecondsAreTwentyOneChunksWithTheirContext) {
    auto model = std::make_shared<FakeModel>();
    SortformerDiarizer diarizer(model);
    std::vector<std::string> texts;
    diarizer.diarize(silence(10), rate, DiarizationConfig::defaultConfig(), [&](float, const std::string& text) {
        texts.push_back(text);
        return true;
    });
    ASSERT_EQ(texts.size(), 21u);
    EXPECT_EQ(texts.front(), "Diarizing 1/21");
    EXPECT_EQ(texts.back(), "Diarizing 21/21");
    EXPECT_EQ(model->chunkLengths.front(), 104);  // no left context, 56 frames on the right
    EXPECT_EQ(model->chunkLengths[1], 112);
    EXPECT_EQ(model->chunkLengths.back(), 49);  // 8 + the last 41 frames of 1001

    FakeModel stoppedModel;
    SortformerDiarizer stopped(std::shared_ptr<FakeModel>(&stoppedModel, [](FakeModel*) {}));
    const DiarizationResult none =
        stopped.diarize(silence(10), rate, DiarizationConfig::defaultConfig(), [](float, const std::string&) { return false; });
    EXPECT_EQ(none.numSpeakers, 0);
    EXPECT_EQ(stoppedModel.calls, 0);
}

TEST(SortformerDiarizerTest, SpeechKeepsItsTimeAcrossChunksAndAcrossAFailedChunk) {
    const auto speakerTwoFrom60To80 = [](std::int64_t frame, std::int64_t speaker) {
        return speaker == 2 && frame >= 60 && frame < 80;
    };
    for (const std::set<std::int64_t>& failing : {std::set<std::int64_t>{}, std::set<std::int64_t>{3}}) {
        SCOPED_TRACE(failing.size());
        auto model = std::make_shared<FakeModel>();
        model->active = speakerTwoFrom60To80;
        model->failingCalls = failing;
        SortformerDiarizer diarizer(model);
        ::testing::internal::CaptureStdout();
        const DiarizationResult result = diarizer.diarize(silence(10), rate, DiarizationConfig::defaultConfig());
        const std::string printed = ::testing::internal::GetCapturedStdout();
        expectSegments(result.segments, {{4.8f, 6.4f, 0}});
        EXPECT_EQ(result.numSpeakers, 1);
        EXPECT_EQ(printed.find("Warning: Sortformer inference failed on chunk at mel frame 144: the device was lost") !=
                      std::string::npos,
                  !failing.empty())
            << printed;
    }

    auto broken = std::make_shared<FakeModel>();
    for (std::int64_t call = 0; call < 21; ++call) broken->failingCalls.insert(call);
    SortformerDiarizer diarizer(broken);
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(diarizer.diarize(silence(10), rate, DiarizationConfig::defaultConfig()), std::runtime_error);
    ::testing::internal::GetCapturedStdout();
}

TEST(SortformerDiarizerTest, TheCacheKeepsTheNewestRowsThatLeftTheFifoAndARunStartsFresh) {
    auto model = std::make_shared<FakeModel>();
    SortformerDiarizer diarizer(model);
    diarizer.diarize(silence(40), rate, DiarizationConfig::defaultConfig());
    ASSERT_EQ(diarizer.spkcacheLength(), 188);
    // Every row passes through the FIFO into the cache in order, so the two
    // together hold the newest rows made.
    std::vector<float> held;
    for (std::int64_t row = 0; row < diarizer.spkcacheLength(); ++row) held.push_back(diarizer.spkcache()[static_cast<std::size_t>(row * width)]);
    for (std::int64_t row = 0; row < diarizer.fifoLength(); ++row) held.push_back(diarizer.fifo()[static_cast<std::size_t>(row * width)]);
    for (std::size_t i = 0; i < held.size(); ++i) {
        EXPECT_EQ(held[i], static_cast<float>(model->rowsMade - static_cast<std::int64_t>(held.size() - i))) << i;
    }
    EXPECT_LE(diarizer.fifoLength(), 40);

    const std::size_t firstRunCalls = model->memoryLengths.size();
    const DiarizationResult again = diarizer.diarize(silence(40), rate, DiarizationConfig::defaultConfig());
    EXPECT_EQ(model->memoryLengths[firstRunCalls], (std::pair<std::int64_t, std::int64_t>{0, 0}));
    EXPECT_EQ(model->memoryLengths.size(), 2 * firstRunCalls);
    EXPECT_TRUE(again.segments.empty());
}

TEST(SortformerDiarizerTest, BinarizingTheCorePredictions) {
    const auto frames = [](const std::vector<std::vector<float>>& rows) {
        std::vector<float> values;
        for (const auto& row : rows) values.insert(values.end(), row.begin(), row.end());
        return values;
    };
    struct Case {
        const char* name;
        std::vector<std::vector<float>> rows;  // one row of two speakers per 0.08 s
        float duration;
        std::vector<DiarizedSegment> expected;
    };
    const std::vector<Case> cases = {
        {"exact onset opens, exact offset keeps it open", {{0.5f, 0}, {0.3f, 0}, {0.3f, 0}, {0.3f, 0}, {0.29f, 0}, {0, 0}}, 10, {{0, 0.32f, 0}}},
        {"values outside 0..1 go through the logistic", {{2.0f, 0}, {2.0f, 0}, {2.0f, 0}, {2.0f, 0}, {-1.0f, 0}}, 10, {{0, 0.32f, 0}}},
        {"shorter than the least speech", {{0.9f, 0}, {0.9f, 0}, {0.9f, 0}, {0, 0}, {0, 0}}, 10, {}},
        {"a short gap of one speaker is closed", {{0.9f, 0}, {0.9f, 0}, {0.9f, 0}, {0.9f, 0}, {0, 0}, {0.9f, 0}, {0.9f, 0}, {0.9f, 0}, {0.9f, 0}}, 10, {{0, 0.72f, 0}}},
        {"an open segment ends at the audio's end", {{0, 0.9f}, {0, 0.9f}, {0, 0.9f}, {0, 0.9f}, {0, 0.9f}}, 0.35f, {{0, 0.35f, 0}}},
        {"speaker columns are renumbered from 0", {{0, 0.9f}, {0, 0.9f}, {0, 0.9f}, {0, 0.9f}, {0.9f, 0.9f}, {0.9f, 0}, {0.9f, 0}, {0.9f, 0}, {0.9f, 0}}, 10, {{0, 0.4f, 1}, {0.32f, 0.72f, 0}}},
    };
    DiarizationConfig config;
    config.minSilenceDuration = 0.1f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSegments(SortformerDiarizer::binarizeCorePredictions(frames(c.rows), 2, c.duration, config), c.expected);
    }
}

// The generated model and its one case.
struct GeneratedModel : testing::GeneratedCoreMLModel {
    GeneratedModel() : GeneratedCoreMLModel("sortformer") {}
    std::filesystem::path bundle() const { return folder / "Sortformer.mlmodelc"; }
};

std::vector<float> arrayValues(const platform::coreml::MLMultiArray& array, std::int64_t count) {
    std::vector<float> values;
    for (std::int64_t i = 0; i < count; ++i) values.push_back(static_cast<float>(array.value(i)));
    return values;
}

TEST(SortformerDiarizerTest, TheCompiledModelRunsThroughTheExecutorAsNumpyComputesIt) {
    namespace coreml = platform::coreml;
    GeneratedModel generated;
    auto diarizer = SortformerDiarizer::fromPretrained(SortformerDiarizer::defaultModelId, generated.folder.path(), true);
    ASSERT_TRUE(diarizer);

    // One call with the case's inputs; only the valid memory rows are handed
    // over, so the zero fill behind them must not reach the predictions.
    const coreml::MLDictionaryFeatureProvider inputs = coremltests::caseInputs(generated.bundle());
    const auto input = [&](const std::string& name) { return *inputs.featureValue(name)->multiArrayValue(); };
    const auto length = [&](const std::string& name) { return static_cast<std::int64_t>(input(name).value(0)); };
    SortformerCoreMLModel model(coreml::MLModel::load(generated.bundle(), coreml::MLModelConfiguration{}));
    const SortformerOutput output =
        model.predict(arrayValues(input("chunk"), 112 * 128), length("chunk_lengths"),
                      arrayValues(input("spkcache"), length("spkcache_lengths") * width), length("spkcache_lengths"),
                      arrayValues(input("fifo"), length("fifo_lengths") * width), length("fifo_lengths"));
    EXPECT_EQ(output.predsFrames, 242);
    EXPECT_EQ(output.encoderEmbFrames, 14);
    EXPECT_EQ(output.validEmbFrames, 13);
    coreml::MLMultiArray preds({1, 242, 4}, coreml::MLMultiArrayDataType::float32);
    std::copy(output.speakerPreds.begin(), output.speakerPreds.end(), static_cast<float*>(preds.dataPointer()));
    coreml::MLMultiArray embs({1, 14, 512}, coreml::MLMultiArrayDataType::float32);
    std::copy(output.encoderEmbs.begin(), output.encoderEmbs.end(), static_cast<float*>(embs.dataPointer()));
    coreml::MLMultiArray valid({1}, coreml::MLMultiArrayDataType::int32, static_cast<double>(output.validEmbFrames));
    coremltests::checkOutputs(generated.bundle(), coreml::MLDictionaryFeatureProvider(std::map<std::string, coreml::MLMultiArray>{
                                                      {"speaker_preds_out", preds},
                                                      {"chunk_pre_encoder_embs_out", embs},
                                                      {"chunk_pre_encoder_lengths_out", valid}}));

    std::mt19937 random(5);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    std::vector<float> audio(static_cast<std::size_t>(8 * rate));
    for (float& sample : audio) sample = noise(random);
    const DiarizationResult result = diarizer->diarize(audio, rate, DiarizationConfig::defaultConfig());
    for (const DiarizedSegment& segment : result.segments) {
        EXPECT_LE(segment.endTime, 8.0f);
        EXPECT_LT(segment.speakerId, result.numSpeakers);
    }
}

TEST(SortformerDiarizerTest, AFolderWithoutTheCompiledModelIsAClearError) {
    testsupport::TempDir folder;
    std::ofstream(folder / "model.safetensors") << "x";  // weights of another kind
    try {
        SortformerDiarizer::fromPretrained(SortformerDiarizer::defaultModelId, folder.path(), true);
        FAIL() << "no error";
    } catch (const audiocommon::AudioModelError& error) {
        EXPECT_NE(std::string(error.what()).find("CoreML model not found at " + (folder / "Sortformer.mlmodelc").string()),
                  std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace speechvad
