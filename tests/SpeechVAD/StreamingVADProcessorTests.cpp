#include <cmath>
#include <deque>

#include <gtest/gtest.h>

#include "Platform/MLX/MLX.hpp"
#include "SpeechVAD/Silero/SileroVADModel.hpp"
#include "SpeechVAD/Streaming/StreamingVADProcessor.hpp"

namespace speechvad {
namespace {

// Answers each chunk with the next scripted probability (0 once they run
// out) and remembers what it was given.
class ScriptedVAD : public audiocommon::StreamingVADProvider {
public:
    explicit ScriptedVAD(std::vector<float> script) : script_(script.begin(), script.end()) {}
    std::int64_t inputSampleRate() const override { return 16000; }
    std::int64_t chunkSize() const override { return 512; }
    float processChunk(const std::vector<float>& chunk) override {
        chunks.push_back(chunk);
        if (script_.empty()) return 0.0f;
        float p = script_.front();
        script_.pop_front();
        return p;
    }
    void resetState() override { ++resets; }

    std::vector<std::vector<float>> chunks;
    int resets = 0;

private:
    std::deque<float> script_;
};

// "S@t" for speechStarted, "E@s-e" for speechEnded, in chunk units of 0.032 s.
std::string describe(const std::vector<VADEvent>& events) {
    std::string text;
    auto units = [](float seconds) { return std::to_string(static_cast<int>(std::lround(seconds / 0.032f))); };
    for (const VADEvent& event : events) {
        if (!text.empty()) text += " ";
        if (auto* started = std::get_if<SpeechStarted>(&event)) text += "S@" + units(started->time);
        else if (auto* ended = std::get_if<SpeechEnded>(&event))
            text += "E@" + units(ended->segment.startTime) + "-" + units(ended->segment.endTime);
    }
    return text;
}

std::vector<float> run(std::initializer_list<std::pair<int, float>> spans) {
    std::vector<float> script;
    for (auto [count, p] : spans) script.insert(script.end(), count, p);
    return script;
}

struct StepCase {
    const char* name;
    std::vector<float> script;
    std::string events;       // from process() of exactly script.size() chunks
    std::string flushEvents;  // from flush() afterwards (nothing buffered)
};

TEST(StreamingVADProcessorTest, HysteresisTable) {
    const std::vector<StepCase> cases = {
        {"eight chunks confirm speech", run({{8, 0.6f}}), "S@0", "E@0-8"},
        {"seven chunks then silence drop the candidate", run({{7, 0.6f}, {1, 0.2f}}), "", ""},
        {"onset itself starts a candidate", run({{8, 0.5f}}), "S@0", "E@0-8"},
        {"below onset never starts", run({{20, 0.49f}}), "", ""},
        {"offset itself keeps speech", run({{8, 0.6f}, {10, 0.35f}}), "S@0", "E@0-18"},
        {"four chunks of silence close the segment",
         run({{10, 0.0f}, {40, 0.9f}, {4, 0.1f}}), "S@10 E@10-50", ""},
        {"three chunks of silence do not", run({{10, 0.0f}, {40, 0.9f}, {3, 0.1f}}), "S@10", "E@10-50"},
        {"between the thresholds the silence timer runs on",
         run({{8, 0.9f}, {2, 0.1f}, {2, 0.4f}}), "S@0 E@0-8", ""},
        {"onset in pending silence resumes the same speech",
         run({{8, 0.9f}, {2, 0.1f}, {1, 0.5f}, {3, 0.1f}}), "S@0", "E@0-11"},
        {"short candidate at the end is dropped by flush", run({{5, 0.0f}, {3, 0.9f}}), "", ""},
    };
    for (const StepCase& c : cases) {
        auto model = std::make_shared<ScriptedVAD>(c.script);
        StreamingVADProcessor processor(model, VADConfig::sileroDefault());
        std::vector<VADEvent> events;
        for (std::size_t k = 0; k < c.script.size(); ++k) {
            auto produced = processor.process(std::vector<float>(512, 0.0f));
            events.insert(events.end(), produced.begin(), produced.end());
        }
        EXPECT_EQ(describe(events), c.events) << c.name;
        EXPECT_EQ(describe(processor.flush()), c.flushEvents) << c.name;
        EXPECT_FLOAT_EQ(processor.currentTime(), static_cast<float>(c.script.size()) * 0.032f) << c.name;
    }
}

TEST(StreamingVADProcessorTest, SpeechIsAnnouncedOnTheEighthChunk) {
    auto model = std::make_shared<ScriptedVAD>(run({{8, 0.6f}}));
    StreamingVADProcessor processor(model, VADConfig::sileroDefault());
    for (int k = 0; k < 7; ++k) EXPECT_TRUE(processor.process(std::vector<float>(512, 0.0f)).empty()) << k;
    EXPECT_EQ(describe(processor.process(std::vector<float>(512, 0.0f))), "S@0");
}

TEST(StreamingVADProcessorTest, BuffersPartialChunksInOrder) {
    auto model = std::make_shared<ScriptedVAD>(std::vector<float>{});
    StreamingVADProcessor processor(model, VADConfig::sileroDefault());
    std::vector<float> samples(1100);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i);
    processor.process({samples.begin(), samples.begin() + 511});
    EXPECT_TRUE(model->chunks.empty());
    processor.process({samples.begin() + 511, samples.begin() + 512});
    ASSERT_EQ(model->chunks.size(), 1u);
    EXPECT_EQ(processor.currentTime(), 0.032f);
    processor.process({samples.begin() + 512, samples.end()});
    processor.process({});
    ASSERT_EQ(model->chunks.size(), 2u);
    EXPECT_EQ(model->chunks[1], std::vector<float>(samples.begin() + 512, samples.begin() + 1024));
    processor.flush();
    ASSERT_EQ(model->chunks.size(), 3u);
    EXPECT_EQ(model->chunks[2][75], 1099.0f);
    EXPECT_EQ(model->chunks[2][76], 0.0f);
    EXPECT_EQ(model->chunks[2].size(), 512u);
}

TEST(StreamingVADProcessorTest, FlushClosesSpeechAtTheEndOfThePaddedChunk) {
    struct Case { float padded; int end; };
    for (Case c : {Case{0.5f, 101}, Case{0.1f, 100}}) {
        std::vector<float> script = run({{100, 0.9f}});
        script.push_back(c.padded);
        auto model = std::make_shared<ScriptedVAD>(script);
        StreamingVADProcessor processor(model, VADConfig::sileroDefault());
        for (int k = 0; k < 100; ++k) processor.process(std::vector<float>(512, 0.0f));
        processor.process(std::vector<float>(100, 0.0f));
        EXPECT_EQ(describe(processor.flush()), "E@0-" + std::to_string(c.end));
        EXPECT_FLOAT_EQ(processor.currentTime(), 3.232f);
        EXPECT_TRUE(processor.flush().empty());
    }
}

TEST(StreamingVADProcessorTest, FlushInLongEnoughPendingSpeechStartsAndEndsIt) {
    // The step from silence checks no duration, so a candidate one chunk old
    // can already be long enough when the stream ends.
    VADConfig config = VADConfig::sileroDefault();
    config.minSpeechDuration = 0.03f;
    auto model = std::make_shared<ScriptedVAD>(run({{2, 0.0f}, {1, 0.9f}}));
    StreamingVADProcessor processor(model, config);
    EXPECT_TRUE(processor.process(std::vector<float>(3 * 512, 0.0f)).empty());
    EXPECT_EQ(describe(processor.flush()), "S@2 E@2-3");
}

TEST(StreamingVADProcessorTest, ResetDropsOpenSpeechAndTheModelState) {
    auto model = std::make_shared<ScriptedVAD>(run({{10, 0.9f}, {8, 0.9f}}));
    StreamingVADProcessor processor(model, VADConfig::sileroDefault());
    processor.process(std::vector<float>(10 * 512 + 7, 0.0f));
    processor.reset();
    EXPECT_EQ(model->resets, 1);
    EXPECT_EQ(processor.currentTime(), 0.0f);
    EXPECT_TRUE(processor.flush().empty());
    EXPECT_EQ(model->chunks.size(), 10u);
    EXPECT_EQ(describe(processor.process(std::vector<float>(8 * 512, 0.0f))), "S@0");
}

TEST(StreamingVADProcessorTest, DrivesTheSileroModel) {
    platform::mlx::random::seed(31);
    auto model = std::make_shared<SileroVADModel>(std::make_shared<SileroVADNetwork>());
    StreamingVADProcessor processor(model, VADConfig{0.0f, -1.0f, 0.1f, 0.1f, 0.032f, 1.0f});
    std::vector<float> audio = platform::mlx::random::uniform(-0.3, 0.3, {5000}).toVector<float>();
    auto events = processor.process(audio);
    EXPECT_EQ(describe(events), "S@0");
    EXPECT_EQ(describe(processor.flush()), "E@0-10");
}

}  // namespace
}  // namespace speechvad
