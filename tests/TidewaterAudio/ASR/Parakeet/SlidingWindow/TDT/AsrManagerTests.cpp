#include <cstdlib>
#include <filesystem>
#include <future>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "TidewaterAudio/ASR/Parakeet/ASRError.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManager.hpp"
#include "Platform/Concurrency/Cancellation.hpp"
#include "TidewaterAudio/Repo.hpp"
#include "TidewaterAudio/Shared/Download/DownloadError.hpp"
#include "TidewaterAudio/Shared/Download/ModelHub.hpp"
#include "tests/TidewaterAudio/Shared/AudioTestSupport.hpp"

namespace tidewater {
namespace {

namespace fs = std::filesystem;

// Tiny bundles with random weights and the real feature names, written once.
class AsrManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = new fs::path(fs::temp_directory_path() / fmt::format("parakeet-models-{}", ::getpid()));
        const fs::path folder = *root_ / Repo(Repo::parakeetV3).folderName();
        const std::string script = std::string(QUILLARY_SOURCE_DIR) + "/tests/TidewaterAudio/ASR/Parakeet/parakeet_models.py";
        audiotests::run(fmt::format("/usr/bin/python3 '{}' '{}'", script, folder.string()));
        models_ = new AsrModels(AsrModels::load(folder, std::nullopt, AsrModelVersion::v3, ParakeetEncoderPrecision::int8));
    }
    static void TearDownTestSuite() {
        delete models_;
        fs::remove_all(*root_);
        delete root_;
    }

    static std::vector<double> drain(ProgressStream& stream) {
        std::vector<double> values;
        while (auto value = stream.next()) values.push_back(*value);
        return values;
    }

    static std::vector<float> tone(std::size_t count) {
        std::vector<float> samples(count);
        for (std::size_t i = 0; i < count; ++i) samples[i] = 0.3f * static_cast<float>(std::sin(0.01 * static_cast<double>(i)) + std::sin(0.0037 * static_cast<double>(i)));
        return samples;
    }

    static bool allZero(const platform::coreml::MLMultiArray& array) {
        for (std::int64_t i = 0; i < array.count(); ++i)
            if (array.value(i) != 0) return false;
        return true;
    }

    static inline fs::path* root_ = nullptr;
    static inline AsrModels* models_ = nullptr;
};

TEST_F(AsrManagerTest, LoadsTheVersionFilesAndVocabulary) {
    EXPECT_EQ(models_->vocabulary.size(), 8192u);
    EXPECT_EQ(models_->vocabulary.at(3), "▁da");
    EXPECT_TRUE(models_->encoder && models_->preprocessor && models_->decoder && models_->joint);
    EXPECT_TRUE(AsrModels::modelsExist(*root_ / Repo(Repo::parakeetV3).folderName(), AsrModelVersion::v3,
                                       ParakeetEncoderPrecision::int8));
    EXPECT_FALSE(AsrModels::modelsExist(*root_ / Repo(Repo::parakeetV3).folderName(), AsrModelVersion::v3,
                                        ParakeetEncoderPrecision::int4));
    // Missing bundles go to the hub; offline, the hub names what is missing.
    ModelHub::setOfflineMode(true);
    try {
        AsrModels::load(*root_ / "elsewhere", std::nullopt, AsrModelVersion::v2, ParakeetEncoderPrecision::int8);
        FAIL();
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.kind(), DownloadError::Kind::modelMissing);
    }
    ModelHub::setOfflineMode(false);
}

TEST_F(AsrManagerTest, WindowLimitChoosesThePath) {
    AsrManager manager(ASRConfig::defaultConfig(), *models_);
    // One model pass carries the caller's state; the chunked path leaves it
    // alone and reports progress.
    TdtDecoderState single(2);
    auto stream = manager.transcriptionProgressStream();
    auto result = manager.transcribe(tone(240000), single);
    EXPECT_DOUBLE_EQ(result.duration, 15.0);
    EXPECT_FALSE(allZero(single.hiddenState));
    EXPECT_TRUE(result.tokenTimings.has_value());

    TdtDecoderState chunked(2);
    auto longResult = manager.transcribe(tone(240001), chunked);
    EXPECT_TRUE(allZero(chunked.hiddenState));
    EXPECT_DOUBLE_EQ(longResult.duration, 240001.0 / 16000.0);
    EXPECT_EQ(drain(*stream), (std::vector<double>{0.0, 238080.0 / 240001.0, 1.0}));
}

TEST_F(AsrManagerTest, FiveHundredThousandSamplesReportDispatchProgress) {
    AsrManager manager(ASRConfig::defaultConfig(), *models_);
    auto stream = manager.transcriptionProgressStream();
    TdtDecoderState state(2);
    auto result = manager.transcribe(tone(500000), state);
    EXPECT_DOUBLE_EQ(result.duration, 500000.0 / 16000.0);
    EXPECT_EQ(drain(*stream), (std::vector<double>{0.0, 238080.0 / 500000.0, 444160.0 / 500000.0, 1.0}));
    const auto& timings = *result.tokenTimings;
    for (std::size_t i = 1; i < timings.size(); ++i) EXPECT_LE(timings[i - 1].startTime, timings[i].startTime);
}

TEST_F(AsrManagerTest, DualDecodePathProbesAndFinishes) {
    const auto& d = ASRConfig::defaultConfig();
    AsrManager manager(ASRConfig(16000, d.tdtConfig(), 1024, 4, true, 480000, false, true), *models_);
    auto stream = manager.transcriptionProgressStream();
    TdtDecoderState state(2);
    auto result = manager.transcribe(tone(700000), state);
    EXPECT_DOUBLE_EQ(result.duration, 700000.0 / 16000.0);
    const auto progress = drain(*stream);
    ASSERT_GE(progress.size(), 3u);
    for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_LE(progress[i - 1], progress[i]);
    EXPECT_EQ(progress.back(), 1.0);
}

TEST_F(AsrManagerTest, ShortestAudioAndAvailability) {
    AsrManager manager(ASRConfig::defaultConfig(), *models_);
    TdtDecoderState state(2);
    try {
        manager.transcribe(tone(4799), state);
        FAIL();
    } catch (const ASRError& error) {
        EXPECT_EQ(error.kind(), ASRError::Kind::invalidAudioData);
    }
    EXPECT_DOUBLE_EQ(manager.transcribe(tone(4800), state).duration, 0.3);

    manager.cleanup();
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_FALSE(manager.makeWorkerClone());
    try {
        manager.transcribe(tone(4800), state);
        FAIL();
    } catch (const ASRError& error) {
        EXPECT_EQ(error.kind(), ASRError::Kind::notInitialized);
    }
    manager.loadModels(*models_);
    EXPECT_TRUE(manager.isAvailable());
    EXPECT_EQ(manager.decoderLayerCount(), 2);
    EXPECT_NO_THROW(manager.transcribe(tone(4800), state));

    AsrModels noEncoder = *models_;
    noEncoder.encoder.reset();
    EXPECT_FALSE(AsrManager(ASRConfig::defaultConfig(), noEncoder).isAvailable());
    noEncoder.version = AsrModelVersion::tdtCtc110m;
    AsrManager fused(ASRConfig::defaultConfig(), noEncoder);
    EXPECT_TRUE(fused.isAvailable());
    EXPECT_EQ(fused.decoderLayerCount(), 1);
}

TEST_F(AsrManagerTest, SixtySecondRecordingOnFourWorkers) {
    const fs::path folder = *root_ / "speech";
    fs::create_directories(folder);
    const auto speech = audiotests::makeSpeech(folder);
    const fs::path minute = folder / "minute.wav";
    audiotests::run(fmt::format("sox '{}' -r 16000 -c 1 '{}' repeat 20 trim 0 60", speech.string(),
                                minute.string()));
    AsrManager manager(ASRConfig::defaultConfig(), *models_);
    ASSERT_EQ(manager.parallelChunkConcurrency(), 4);
    TdtDecoderState state(2);
    auto result = manager.transcribe(minute, state);
    EXPECT_DOUBLE_EQ(result.duration, 60.0);
    ASSERT_TRUE(result.tokenTimings.has_value());
    for (const auto& timing : *result.tokenTimings) {
        EXPECT_GE(timing.startTime, 0.0);
        EXPECT_LE(timing.endTime, 60.5);
    }
    EXPECT_GE(result.confidence, 0.1f);
    EXPECT_LE(result.confidence, 1.0f);
}

// A stop while chunks are in flight ends the run with a cancellation once
// every chunk task has come back, and the manager takes the next file.
TEST_F(AsrManagerTest, StopDuringChunksCancelsTheRun) {
    AsrManager manager(ASRConfig::defaultConfig(), *models_);
    auto stream = manager.transcriptionProgressStream();
    std::stop_source stop;
    auto run = std::async(std::launch::async, [&] {
        TdtDecoderState state(2);
        return manager.transcribe(tone(500000), state, std::nullopt, stop.get_token());
    });
    ASSERT_TRUE(stream->next().has_value());
    stop.request_stop();
    EXPECT_THROW(run.get(), platform::concurrency::CancelledError);
    TdtDecoderState state(2);
    EXPECT_DOUBLE_EQ(manager.transcribe(tone(500000), state).duration, 500000.0 / 16000.0);
}

}  // namespace
}  // namespace tidewater
