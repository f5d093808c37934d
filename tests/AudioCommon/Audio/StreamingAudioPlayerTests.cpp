#include <gtest/gtest.h>

#include <functional>

#include "AudioCommon/Audio/StreamingAudioPlayer.hpp"
#include "Platform/AudioDevice/PortAudioDevice.hpp"
#include "Platform/Concurrency/ManualMainLoop.hpp"
#include "tests/AudioCommon/Audio/FakeAudioDevice.hpp"

namespace audiocommon {
namespace {

namespace concurrency = platform::concurrency;
using testing::FakeAudioDevice;

// Timers whose ticks the test runs by hand.
struct ManualTimers {
    struct Timer : RepeatingTimer {
        explicit Timer(ManualTimers* owner) : owner(owner) {}
        void cancel() override { owner->tick = nullptr; }
        ManualTimers* owner;
    };
    std::function<void()> tick;
    int made = 0;

    TimerFactory factory() {
        return [this](std::chrono::milliseconds, std::chrono::milliseconds, std::function<void()> onTick) {
            ++made;
            tick = std::move(onTick);
            return std::make_unique<Timer>(this);
        };
    }
};

class StreamingAudioPlayerTest : public ::testing::Test {
protected:
    StreamingAudioPlayerTest() {
        concurrency::MainQueue::bind(loop.poster());
        player.setOnPlaybackFinished([this] { ++finished; });
    }
    ~StreamingAudioPlayerTest() override { concurrency::MainQueue::unbind(); }

    concurrency::ManualMainLoop loop;
    std::shared_ptr<FakeAudioDevice> device = std::make_shared<FakeAudioDevice>();
    ManualTimers timers;
    StreamingAudioPlayer player{device, timers.factory()};
    int finished = 0;
};

TEST_F(StreamingAudioPlayerTest, SilenceBeforeSpeechIsDroppedAndTheFirstChunkFadesIn) {
    player.start(24000);
    player.scheduleChunk(std::vector<float>(500, 0.0f));
    EXPECT_EQ(player.totalWrittenSamples(), 0);
    EXPECT_FALSE(player.isPlaying());
    player.scheduleChunk(std::vector<float>(200, 1.0f));
    player.scheduleChunk(std::vector<float>(10, 0.0f));  // later silence is kept
    EXPECT_EQ(player.totalWrittenSamples(), 210);
    player.markGenerationComplete();
    std::vector<float> out = device->pull(256);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[60], 0.5f);  // 120 samples of fade at 24000 Hz
    EXPECT_EQ(out[120], 1.0f);
    EXPECT_EQ(out[199], 1.0f);
    EXPECT_EQ(out[210], 0.0f);  // zeros after what was stored

    StreamingAudioPlayer shortFade(device, timers.factory());
    shortFade.start(24000);
    shortFade.scheduleChunk(std::vector<float>(50, 1.0f));
    shortFade.markGenerationComplete();
    EXPECT_FLOAT_EQ(device->pull(50)[25], 0.5f);
}

TEST_F(StreamingAudioPlayerTest, PlaybackWaitsForThePreBufferOrTheEnd) {
    player.start(24000);
    player.scheduleChunk(std::vector<float>(12000, 0.5f));
    EXPECT_EQ(device->pull(64), std::vector<float>(64, 0.0f));
    player.scheduleChunk(std::vector<float>(12000, 0.5f));  // 24000: the 1 s pre-buffer
    EXPECT_EQ(device->pull(256)[200], 0.5f);

    StreamingAudioPlayer shortOne(device, timers.factory());
    shortOne.start(24000);
    shortOne.scheduleChunk(std::vector<float>(100, 0.5f));
    EXPECT_EQ(device->pull(8)[0], 0.0f);
    shortOne.markGenerationComplete();
    EXPECT_FLOAT_EQ(device->pull(100)[50], 0.25f);  // faded over all 100
}

TEST_F(StreamingAudioPlayerTest, TheEndIsReportedOnceAfterTheRingDrains) {
    player.start(24000);
    player.scheduleChunk(std::vector<float>(300, 0.5f));
    player.markGenerationComplete();
    ASSERT_TRUE(timers.tick);
    device->pull(256);
    timers.tick();
    EXPECT_EQ(finished, 0);
    device->pull(256);  // drains the rest
    device->pull(256);  // finds nothing more: the end, posted to the main queue
    loop.runPending();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(player.isPlaying());
    timers.tick();
    device->pull(256);
    loop.runPending();
    EXPECT_EQ(finished, 1);
}

TEST_F(StreamingAudioPlayerTest, OverflowIsCountedAndAStalledRingFinishesAfterThreeQuietTicks) {
    player.ringBufferDuration = 0.01;  // 240 samples, 239 usable
    player.start(24000);
    player.scheduleChunk(std::vector<float>(1000, 0.5f));
    EXPECT_EQ(player.totalWrittenSamples(), 1000);
    player.markGenerationComplete();
    device->pull(239);
    for (int tick = 0; tick < 3; ++tick) {
        timers.tick();
        EXPECT_EQ(finished, 0) << tick;
    }
    timers.tick();
    EXPECT_EQ(finished, 1);
}

TEST_F(StreamingAudioPlayerTest, NothingWrittenFinishesAtOnceAndFadeOutStaysQuiet) {
    player.start(24000);
    player.markGenerationComplete();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(timers.made, 0);

    player.resetGeneration();
    player.scheduleChunk(std::vector<float>(30000, 0.5f));
    EXPECT_TRUE(player.isPlaying());
    player.fadeOutAndStop();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(device->pull(16), std::vector<float>(16, 0.0f));
    player.waitForCompletion();
    loop.runPending();
    EXPECT_EQ(finished, 1);
}

TEST_F(StreamingAudioPlayerTest, AnEngineThatWillNotStartFailsTheStart) {
    device->startFailure = "device busy";
    EXPECT_THROW(player.start(24000), platform::audiodevice::AudioDeviceError);
    EXPECT_FALSE(player.sampleRate().has_value());
}

TEST(PortAudioDeviceTest, AMachineWithoutSoundDevicesGetsAClearError) {
    try {
        platform::audiodevice::PortAudioDevice device;
        device.inputFormat();
        GTEST_SKIP() << "this machine has a sound input";
    } catch (const platform::audiodevice::AudioDeviceError& error) {
        EXPECT_NE(std::string(error.what()).find("sound"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace audiocommon
