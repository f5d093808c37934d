#include <gtest/gtest.h>

#include <cmath>

#include "AudioCommon/Audio/AudioIO.hpp"
#include "tests/AudioCommon/Audio/FakeAudioDevice.hpp"
#include "tests/AudioCommon/LogCapture.hpp"

namespace audiocommon {
namespace {

using testing::FakeAudioDevice;

TimerFactory noTimers() {
    return [](std::chrono::milliseconds, std::chrono::milliseconds, std::function<void()>) {
        struct Idle : RepeatingTimer {
            void cancel() override {}
        };
        return std::make_unique<Idle>();
    };
}

// A stereo block whose left channel is a 440 Hz sine and right channel silence.
std::vector<float> block(std::int64_t frames, std::int64_t offset) {
    std::vector<float> interleaved(static_cast<std::size_t>(2 * frames), 0.0f);
    for (std::int64_t i = 0; i < frames; ++i) {
        interleaved[static_cast<std::size_t>(2 * i)] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440 * (offset + i) / 48000.0));
    }
    return interleaved;
}

TEST(AudioIOTest, MicrophoneBlocksArriveConvertedToTheTargetRate) {
    auto device = std::make_shared<FakeAudioDevice>();
    testing::LogCapture log;
    AudioIO io(false, 24000, device, noTimers());
    std::vector<std::size_t> sizes;
    io.startMicrophone(16000, [&](const std::vector<float>& samples) { sizes.push_back(samples.size()); });
    EXPECT_EQ(io.microphoneState().kind, AudioIO::MicrophoneState::Kind::running);
    EXPECT_TRUE(device->running);
    EXPECT_EQ(log.messages().back(), "Microphone started at 16000Hz, player at 24000.000000Hz");
    for (int i = 0; i < 20; ++i) device->deliver(block(1024, 1024 * i));
    ASSERT_FALSE(sizes.empty());
    std::size_t total = 0;
    for (std::size_t size : sizes) {
        EXPECT_LE(size, 341u);
        total += size;
    }
    EXPECT_GT(total, 20u * 1024 / 3 / 2);  // all but the converter's delay
    EXPECT_LE(total, 20u * 1024 / 3 + 1);
    EXPECT_NEAR(io.audioLevel(), 0.5 / std::sqrt(2.0), 0.05);
    // The player runs on the same engine.
    io.player().scheduleChunk(std::vector<float>(100, 0.5f));
    io.player().markGenerationComplete();
    EXPECT_GT(device->pull(100)[99], 0.0f);

    io.stopMicrophone();
    EXPECT_EQ(io.microphoneState().kind, AudioIO::MicrophoneState::Kind::stopped);
    EXPECT_EQ(io.audioLevel(), 0.0f);
    EXPECT_FALSE(device->running);
}

TEST(AudioIOTest, ADeviceThatFailsLeavesTheErrorAndThrows) {
    struct Case { bool hasInput; std::optional<std::string> startFailure; std::string message; };
    for (const Case& c : std::vector<Case>{{false, std::nullopt, "No sound input device was found."},
                                           {true, "device busy", "device busy"}}) {
        auto device = std::make_shared<FakeAudioDevice>();
        device->hasInput = c.hasInput;
        device->startFailure = c.startFailure;
        AudioIO io(true, 24000, device, noTimers());
        EXPECT_THROW(io.startMicrophone(16000, [](const std::vector<float>&) {}), platform::audiodevice::AudioDeviceError);
        EXPECT_EQ(io.microphoneState().kind, AudioIO::MicrophoneState::Kind::error);
        EXPECT_EQ(io.microphoneState().message, c.message);
        io.stopMicrophone();
        EXPECT_EQ(io.microphoneState().kind, AudioIO::MicrophoneState::Kind::stopped);
    }
}

TEST(StreamingAudioPlayerPlayTest, ChunksAtAnotherRateAreConvertedAcrossChunks) {
    auto device = std::make_shared<FakeAudioDevice>();
    StreamingAudioPlayer player(device, noTimers());
    player.play(std::vector<float>(1600, 0.5f), 16000);  // no format yet: ignored
    EXPECT_EQ(player.totalWrittenSamples(), 0);
    player.start(24000);
    std::int64_t before = 0;
    for (int chunk = 0; chunk < 5; ++chunk) {
        std::vector<float> samples(1600);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5f * static_cast<float>(std::sin(0.05 * (chunk * 1600 + i)));
        player.play(samples, 16000);
        EXPECT_LE(player.totalWrittenSamples() - before, 2400);
        before = player.totalWrittenSamples();
    }
    EXPECT_GT(player.totalWrittenSamples(), 5 * 2400 / 2);  // all but the converter's delay
    player.play(std::vector<float>(240, 0.5f), 24000);  // at the output rate: as it is
    EXPECT_EQ(player.totalWrittenSamples(), before + 240);
}

}  // namespace
}  // namespace audiocommon
