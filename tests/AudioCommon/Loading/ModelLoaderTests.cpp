#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>

#include "AudioCommon/Loading/ModelLoader.hpp"
#include "tests/AudioCommon/LogCapture.hpp"

namespace audiocommon {
namespace {

using testing::LogCapture;

class FakeVAD : public StreamingVADProvider {
public:
    std::int64_t inputSampleRate() const override { return 16000; }
    std::int64_t chunkSize() const override { return 512; }
    float processChunk(const std::vector<float>&) override { return 0; }
    void resetState() override {}
};

class FakeRecognizer : public SpeechRecognitionModel {
public:
    std::int64_t inputSampleRate() const override { return 16000; }
    std::string transcribe(const std::vector<float>&, std::int64_t, const std::optional<std::string>&) override {
        return "";
    }
};

class FakeGenerator : public SpeechGenerationModel {
public:
    std::int64_t outputSampleRate() const override { return 24000; }
    std::vector<float> generate(const std::string&, const std::optional<std::string>&) override { return {}; }
};

struct Report {
    double fraction;
    std::string status;
};

class Reports {
public:
    LoadProgress callback() {
        return [this](double fraction, const std::string& status) {
            std::lock_guard guard(lock_);
            reports_.push_back({fraction, status});
        };
    }
    std::vector<Report> all() {
        std::lock_guard guard(lock_);
        return reports_;
    }
    std::optional<double> fractionOf(const std::string& status) {
        for (const Report& report : all()) {
            if (report.status == status) return report.fraction;
        }
        return std::nullopt;
    }

private:
    std::mutex lock_;
    std::vector<Report> reports_;
};

TEST(ModelLoaderTest, ProgressIsWeightedAcrossTheGroups) {
    LogCapture log;
    Reports reports;
    auto vad = std::make_shared<FakeVAD>();
    auto asr = std::make_shared<FakeRecognizer>();
    auto tts = std::make_shared<FakeGenerator>();
    ModelSet set = ModelLoader::load(
        {ModelSpec::vad([&](const LoadProgress&, std::stop_token) { return vad; }),
         ModelSpec::stt([&](const LoadProgress& progress, std::stop_token) {
             log.waitFor("VAD loaded");
             progress(0.5, "weights");
             progress(1.0, "");
             return asr;
         }),
         ModelSpec::tts([&](const LoadProgress&, std::stop_token) { return tts; })},
        reports.callback());
    EXPECT_EQ(set.vad, vad);
    EXPECT_EQ(set.stt, asr);
    EXPECT_EQ(set.tts, tts);
    EXPECT_EQ(reports.fractionOf("VAD..."), 0.0);
    EXPECT_DOUBLE_EQ(*reports.fractionOf("ASR: weights"), (0.5 * 15 + 1) / 36);
    EXPECT_DOUBLE_EQ(*reports.fractionOf("ASR"), 16.0 / 36);
    EXPECT_DOUBLE_EQ(*reports.fractionOf("TTS..."), 16.0 / 36);
    EXPECT_EQ(reports.all().back().status, "Ready");
    EXPECT_EQ(reports.all().back().fraction, 1.0);
    std::vector<std::string> messages = log.messages();
    EXPECT_EQ(messages.back(), "All models loaded");
    EXPECT_EQ(log.records().back().subsystem, "audio.lurgate");
    EXPECT_EQ(log.records().back().category, "ModelLoader");
}

TEST(ModelLoaderTest, AnEmptyListLoadsNothingAndReportsNothing) {
    Reports reports;
    ModelSet set = ModelLoader::load({}, reports.callback());
    EXPECT_FALSE(set.vad || set.stt || set.tts);
    EXPECT_TRUE(reports.all().empty());
}

TEST(ModelLoaderTest, TheLastRecognizerToFinishFillsTheField) {
    LogCapture log;
    Reports reports;
    auto first = std::make_shared<FakeRecognizer>();
    auto second = std::make_shared<FakeRecognizer>();
    ModelSpec late = ModelSpec::stt([&](const LoadProgress&, std::stop_token) {
        log.waitFor("early loaded");
        return second;
    });
    ModelSpec early = ModelSpec::stt([&](const LoadProgress&, std::stop_token) { return first; });
    early.name = "early";
    ModelSet set = ModelLoader::load({late, early}, reports.callback());
    EXPECT_EQ(set.stt, second);
}

TEST(ModelLoaderTest, AFailingLoadStopsTheOthersAndTheLaterGroups) {
    Reports reports;
    bool generatorStarted = false;
    bool vadSawStop = false;
    EXPECT_THROW(ModelLoader::load(
                     {ModelSpec::vad([&](const LoadProgress&, std::stop_token stop) {
                          std::mutex lock;
                          std::condition_variable_any wake;
                          std::unique_lock guard(lock);
                          wake.wait(guard, stop, [] { return false; });
                          vadSawStop = stop.stop_requested();
                          return std::make_shared<FakeVAD>();
                      }),
                      ModelSpec::stt([&](const LoadProgress&, std::stop_token) -> std::shared_ptr<SpeechRecognitionModel> {
                          throw std::runtime_error("no weights");
                      }),
                      ModelSpec::tts([&](const LoadProgress&, std::stop_token) {
                          generatorStarted = true;
                          return std::make_shared<FakeGenerator>();
                      })},
                     reports.callback()),
                 std::runtime_error);
    EXPECT_TRUE(vadSawStop);
    EXPECT_FALSE(generatorStarted);
    for (const Report& report : reports.all()) EXPECT_NE(report.status, "Ready");
}

}  // namespace
}  // namespace audiocommon
