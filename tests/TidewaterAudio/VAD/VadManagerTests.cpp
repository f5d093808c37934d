// The manager on the real Core ML executor, with a small bundle of the VAD
// model's inputs and outputs whose states come from random weights and are
// checked against numpy, and whose probability is the chunk's last sample.
#include <cmath>

#include <gtest/gtest.h>

#include "Platform/CoreML/MLModel.hpp"
#include "TidewaterAudio/Shared/Download/DownloadError.hpp"
#include "TidewaterAudio/Shared/Download/ModelHub.hpp"
#include "TidewaterAudio/VAD/VadManager.hpp"
#include "tests/TestSupport/TempDir.hpp"
#include "tests/TidewaterAudio/Shared/AudioTestSupport.hpp"
#include "tests/TidewaterAudio/VAD/VadTestSupport.hpp"

namespace {

using namespace tidewater;
namespace fs = std::filesystem;

void expectClose(const std::vector<float>& actual, const std::vector<float>& expected, const char* what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_NEAR(actual[i], expected[i], 2e-5f + 2e-5f * std::fabs(expected[i])) << what << " [" << i << "]";
    }
}

class VadManagerTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new testsupport::TempDir;
        bundle = vadtests::writeBundle(folder->path() / "steps");
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }

    static VadManager managerWithModel() { return VadManager(VadConfig(), platform::coreml::MLModel::load(bundle)); }
    static std::vector<float> step(const std::string& name) {
        return audiotests::readFloats(folder->path() / "steps" / name);
    }

    static inline testsupport::TempDir* folder = nullptr;
    static inline fs::path bundle;
};

TEST_F(VadManagerTest, CarriesTheStateFromChunkToChunkAsNumpyDoes) {
    VadManager manager = managerWithModel();
    ASSERT_TRUE(manager.isAvailable());
    const std::vector<float> first = step("chunk1.f32");
    const VadResult one = manager.processChunk(first);
    EXPECT_EQ(one.probability, step("probability1.f32").front());
    expectClose(one.outputState.hiddenState, step("hidden1.f32"), "hidden after chunk 1");
    expectClose(one.outputState.cellState, step("cell1.f32"), "cell after chunk 1");
    EXPECT_EQ(one.outputState.context, std::vector<float>(first.end() - 64, first.end()));

    // 1000 samples, extended with the last one for the model.
    const std::vector<float> second = step("chunk2.f32");
    const VadResult two = manager.processChunk(second, one.outputState);
    EXPECT_EQ(two.probability, second.back());
    expectClose(two.outputState.hiddenState, step("hidden2.f32"), "hidden after chunk 2");
    expectClose(two.outputState.cellState, step("cell2.f32"), "cell after chunk 2");
    EXPECT_EQ(two.outputState.context, std::vector<float>(64, second.back()));
}

TEST_F(VadManagerTest, LoadsTheBundleThroughTheModelHubCache) {
    testsupport::TempDir base;
    const fs::path cached = base / "Models" / "silero-vad" / bundle.filename().string();
    fs::create_directories(cached.parent_path());
    fs::copy(bundle, cached, fs::copy_options::recursive);
    ModelHub::setOfflineMode(true);
    VadManager manager(VadConfig(), base.path());
    ModelHub::setOfflineMode(false);
    ASSERT_TRUE(manager.isAvailable());
    EXPECT_EQ(manager.processChunk(std::vector<float>(4096, 0.25f)).probability, 0.25f);
}

TEST_F(VadManagerTest, AMissingBundleOfflineFailsWithTheHubError) {
    testsupport::TempDir base;
    ModelHub::setOfflineMode(true);
    EXPECT_THROW(VadManager(VadConfig(), base.path()), DownloadError);
    ModelHub::setOfflineMode(false);
}

TEST_F(VadManagerTest, NormalisesEveryChunkToFourThousandNinetySixSamples) {
    struct Case {
        const char* name;
        std::vector<float> chunk;
        float probability;
        std::vector<float> context;
    };
    std::vector<float> hundred(100, 0.5f);
    hundred.back() = 0.3f;
    std::vector<float> long5000(5000, 0.0f);
    for (std::size_t i = 0; i < long5000.size(); ++i) long5000[i] = static_cast<float>(i) / 8192.0f;
    const std::vector<Case> cases = {
        {"100 samples extend with the last", hundred, 0.3f, std::vector<float>(64, 0.3f)},
        {"empty becomes zeros", {}, 0.0f, std::vector<float>(64, 0.0f)},
        {"5000 samples use the first 4096", long5000, 4095.0f / 8192.0f,
         std::vector<float>(long5000.begin() + 4032, long5000.begin() + 4096)},
    };
    VadManager manager = managerWithModel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const VadResult result = manager.processChunk(c.chunk);
        EXPECT_EQ(result.probability, c.probability);
        EXPECT_EQ(result.outputState.context, c.context);
    }
}

TEST_F(VadManagerTest, AShortCallerContextFillsTheFrontOfTheContextSlots) {
    VadManager manager = managerWithModel();
    const std::vector<float> chunk = step("chunk1.f32");
    VadState shortContext = VadState::initial();
    shortContext.context = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};
    VadState padded = VadState::initial();
    std::copy(shortContext.context.begin(), shortContext.context.end(), padded.context.begin());
    const VadResult a = manager.processChunk(chunk, shortContext);
    const VadResult b = manager.processChunk(chunk, padded);
    EXPECT_EQ(a.outputState.hiddenState, b.outputState.hiddenState);
    EXPECT_NE(a.outputState.hiddenState, manager.processChunk(chunk).outputState.hiddenState);
}

TEST_F(VadManagerTest, OneResultPerChunkOfTheWholeAudio) {
    VadManager manager = managerWithModel();
    EXPECT_EQ(manager.process(std::vector<float>(10000, 0.5f)).size(), 3u);
    EXPECT_TRUE(manager.process(std::vector<float>{}).empty());
    const auto results = manager.process(vadtests::chunksScoring({0.85f, 0.8f}));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].isVoiceActive);
    EXPECT_FALSE(results[1].isVoiceActive);
}

TEST_F(VadManagerTest, FindsOutputsByPartOfTheirName) {
    testsupport::TempDir variant;
    const fs::path renamed =
        vadtests::writeBundle(variant / "renamed", "Silero_VAD_Output,new_hidden_state_out,NEW_CELL_STATE");
    VadManager manager(VadConfig(), platform::coreml::MLModel::load(renamed));
    const VadResult result = manager.processChunk(std::vector<float>(4096, 0.75f));
    EXPECT_EQ(result.probability, 0.75f);
    EXPECT_EQ(result.outputState.cellState.size(), 128u);
}

TEST_F(VadManagerTest, ChunkFailures) {
    testsupport::TempDir variant;
    struct Case {
        const char* name;
        std::shared_ptr<platform::coreml::MLModel> model;
        VadError::Kind kind;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"no model", nullptr, VadError::Kind::notInitialized, "VAD system not initialized"},
        {"no cell state output",
         platform::coreml::MLModel::load(vadtests::writeBundle(variant / "nocell", "vad_output,new_hidden_state,")),
         VadError::Kind::modelProcessingFailed,
         "Model processing failed: Model processing failed: No new cell state output"},
        {"no probability output",
         platform::coreml::MLModel::load(vadtests::writeBundle(variant / "noprob", ",new_hidden_state,new_cell_state")),
         VadError::Kind::modelProcessingFailed, "Model processing failed: Model processing failed: No VAD output"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VadManager manager(VadConfig(), c.model);
        try {
            manager.processChunk(std::vector<float>(4096, 0.5f));
            ADD_FAILURE() << "no error";
        } catch (const VadError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.what(), c.text);
        }
    }
}

}  // namespace

namespace {

TEST_F(VadManagerTest, FilesAndBuffersAreConvertedFirst) {
    testsupport::TempDir media;
    const fs::path speech = audiotests::makeSpeech(media.path());
    VadManager manager = managerWithModel();
    const std::vector<float> samples = AudioConverter().resampleAudioFile(speech);
    const auto fromFile = manager.process(speech);
    ASSERT_EQ(fromFile.size(), (samples.size() + 4095) / 4096);
    EXPECT_EQ(fromFile.back().probability, samples.back());
    EXPECT_THROW(manager.process(media / "missing.wav"), platform::Error);

    auto format = platform::avaudio::AVAudioFormat::standardFormat(48000, 2);
    auto buffer = platform::avaudio::AVAudioPCMBuffer::make(*format, 48000);
    buffer->setFrameLength(48000);
    EXPECT_EQ(manager.process(*buffer).size(), 4u);
}

}  // namespace
