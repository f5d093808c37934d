#include <cmath>
#include <numeric>

#include <gtest/gtest.h>

#include "Platform/AudioDevice/PortAudioDevice.hpp"
#include "Susurrant/Core/Audio/AudioProcessor.hpp"
#include "tests/AudioCommon/Audio/FakeAudioDevice.hpp"
#include "tests/Susurrant/Support/PackageLog.hpp"

namespace susurrant {
namespace {

using audiocommon::testing::FakeAudioDevice;
using platform::audiodevice::AudioDeviceError;

constexpr double pi = 3.14159265358979323846;

// `frames` interleaved frames: channel c carries a sine of amplitude
// amplitudes[c] at 440 Hz.
std::vector<float> sineBlock(const std::vector<float>& amplitudes, double rate, std::int64_t first,
                             std::int64_t frames) {
    std::vector<float> block;
    for (std::int64_t i = first; i < first + frames; ++i) {
        for (float amplitude : amplitudes) {
            block.push_back(amplitude * static_cast<float>(std::sin(2 * pi * 440 * static_cast<double>(i) / rate)));
        }
    }
    return block;
}

float rms(const std::vector<float>& samples, std::size_t from = 0) {
    double sum = 0;
    for (std::size_t i = from; i < samples.size(); ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size() - from)));
}

TEST(AudioCaptureTest, A48kHzStereoInputArrivesAs16kHzMonoWithOneEnergyPerBlock) {
    auto device = std::make_shared<FakeAudioDevice>();
    device->input = {48000, 2};
    AudioProcessor processor(device);
    int callbacks = 0;
    processor.startRecordingLive(std::nullopt, [&](const std::vector<float>&) { ++callbacks; });
    EXPECT_EQ(device->request.inputFramesPerBlock, 1600);

    for (int block = 0; block < 30; ++block) device->deliver(sineBlock({0.5f, 0.5f}, 48000, block * 1600, 1600));

    const std::vector<float> samples = processor.audioSamples();
    // 48000 frames at a third of the rate, less what the resampler still
    // holds back (under one block), which comes with the next blocks.
    EXPECT_LE(samples.size(), 16000u);
    EXPECT_GT(samples.size(), 16000u - 1600u);
    EXPECT_NEAR(rms(samples, 4000), 0.5 / std::sqrt(2.0), 0.01);
    ASSERT_EQ(processor.audioEnergy().size(), 30u);
    EXPECT_EQ(processor.relativeEnergy().front(), 0.0f);  // no reference yet
    EXPECT_EQ(callbacks, 30);
}

TEST(AudioCaptureTest, A16kHzInputIsTakenAsItIsFromChannelZero) {
    auto device = std::make_shared<FakeAudioDevice>();
    device->input = {16000, 2};
    AudioProcessor processor(device);
    processor.startRecordingLive();
    device->deliver(sineBlock({0.25f, 0.9f}, 16000, 0, 1600));
    const std::vector<float> expected = sineBlock({0.25f}, 16000, 0, 1600);
    EXPECT_EQ(processor.audioSamples(), expected);
}

TEST(AudioCaptureTest, RelativeEnergyIsMeasuredAgainstTheQuietestOfTheLastTwentyBuffers) {
    struct Case {
        float level;
        float rel;
    };
    for (const Case& c : {Case{0.1f, 0.5f}, Case{0.001f, 0.0f}, Case{1.0f, 1.0f}, Case{2.0f, 1.0f}}) {
        SCOPED_TRACE(c.level);
        AudioProcessor processor(std::make_shared<FakeAudioDevice>());
        // Twenty-one earlier entries: the oldest (quieter) one is outside the window.
        std::vector<LiveAudioEnergy> earlier(21, LiveAudioEnergy{0, 0.05f, 0, 0});
        earlier.front().avg = 0.0001f;
        earlier[5].avg = 0.01f;
        processor.setAudioEnergy(earlier);
        processor.processBuffer(std::vector<float>(160, c.level));
        EXPECT_NEAR(processor.relativeEnergy().back(), c.rel, 1e-5);
        EXPECT_NEAR(processor.audioEnergy().back().avg, c.level, 1e-6);
    }
}

TEST(AudioCaptureTest, SuppressedInputIsCountedAsSilence) {
    auto device = std::make_shared<FakeAudioDevice>();
    device->input = {16000, 1};
    AudioProcessor processor(device);
    processor.setInputSuppressed(true);
    processor.startRecordingLive();
    device->deliver(sineBlock({0.5f}, 16000, 0, 1600));
    EXPECT_EQ(processor.audioSamples(), std::vector<float>(1600, 0.0f));
    EXPECT_EQ(processor.audioEnergy(), (std::vector<LiveAudioEnergy>{{0, 0, 0, 0}}));
}

TEST(AudioCaptureTest, TheProgressLineComesAtEveryMultipleOf32000Samples) {
    testing::PackageLog log;
    AudioProcessor processor(std::make_shared<FakeAudioDevice>());
    for (int i = 0; i < 41; ++i) processor.processBuffer(std::vector<float>(1600, 0.01f));
    const auto lines = log.containing("Current audio size: ");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Current audio size: 32000 samples, most recent buffer: 1600 samples"), std::string::npos);
    EXPECT_NE(lines[1].find("Current audio size: 64000 samples"), std::string::npos);
}

TEST(AudioCaptureTest, PurgingKeepsTheNewestSamplesAndEveryEnergy) {
    AudioProcessor processor(std::make_shared<FakeAudioDevice>());
    std::vector<float> samples(40000);
    std::iota(samples.begin(), samples.end(), 0.0f);
    processor.processBuffer(samples);
    processor.purgeAudioSamples(16000);
    const std::vector<float> kept = processor.audioSamples();
    ASSERT_EQ(kept.size(), 16000u);
    EXPECT_EQ(kept.front(), 24000.0f);
    EXPECT_EQ(processor.audioEnergy().size(), 1u);

    processor.setAudioSamples(std::vector<float>(10000, 1.0f));
    processor.purgeAudioSamples(16000);
    EXPECT_EQ(processor.audioSamples().size(), 10000u);
}

TEST(AudioCaptureTest, AStartStopsTheCaptureBeforeIt) {
    auto device = std::make_shared<FakeAudioDevice>();
    device->input = {16000, 1};
    AudioProcessor processor(device);
    processor.startRecordingLive();
    device->deliver(std::vector<float>(1600, 0.1f));
    processor.startRecordingLive();
    EXPECT_EQ(device->stops, 1);
    EXPECT_EQ(device->starts, 2);
    EXPECT_TRUE(processor.audioSamples().empty());  // a fresh capture

    processor.stopRecording();
    processor.stopRecording();  // harmless: nothing left to stop
    EXPECT_EQ(device->stops, 2);
    EXPECT_FALSE(device->running);
}

TEST(AudioCaptureTest, ResumingWithTheSameDeviceKeepsTheSamples) {
    auto device = std::make_shared<FakeAudioDevice>();
    device->input = {16000, 1};
    AudioProcessor processor(device);
    processor.startRecordingLive();
    device->deliver(std::vector<float>(1600, 0.1f));
    processor.pauseRecording();
    EXPECT_FALSE(device->running);
    EXPECT_FALSE(processor.isRecording());
    int received = 0;
    processor.resumeRecordingLive(std::nullopt, [&](const std::vector<float>&) { ++received; });
    EXPECT_TRUE(device->running);
    device->deliver(std::vector<float>(1600, 0.1f));
    EXPECT_EQ(processor.audioSamples().size(), 3200u);
    EXPECT_EQ(received, 1);
}

TEST(AudioCaptureTest, AMissingInputDeviceIsAClearErrorAndLeavesNothingRunning) {
    auto device = std::make_shared<FakeAudioDevice>();
    device->hasInput = false;
    AudioProcessor processor(device);
    processor.setAudioSamples(std::vector<float>(10, 1.0f));
    try {
        processor.startRecordingLive();
        FAIL() << "no error";
    } catch (const AudioDeviceError& error) {
        EXPECT_STREQ(error.what(), "No sound input device was found.");
    }
    EXPECT_TRUE(processor.audioSamples().empty());
    EXPECT_FALSE(processor.isRecording());
}

TEST(AudioCaptureTest, DevicesAreListedAndAChosenOneIsRecordedFrom) {
    testing::PackageLog log;
    auto device = std::make_shared<FakeAudioDevice>();
    device->devices = {{3, "USB microphone"}, {7, ""}};
    EXPECT_EQ(AudioProcessor::getAudioDevices(device), (std::vector<AudioDevice>{{3, "USB microphone"}, {7, ""}}));

    AudioProcessor processor(device);
    processor.startRecordingLive(7u);
    EXPECT_EQ(device->selected, 7u);
    EXPECT_EQ(log.containing("Successfully set input device.").size(), 1u);

    // An id the system does not know is logged; the capture goes on from
    // the input the device already had.
    processor.startRecordingLive(9u);
    EXPECT_EQ(device->selected, 7u);
    EXPECT_TRUE(processor.isRecording());
    EXPECT_EQ(log.containing("Error setting input device: There is no sound input device 9.").size(), 1u);

    device->listFailure = "The sound devices could not be listed.";
    EXPECT_TRUE(AudioProcessor::getAudioDevices(device).empty());
    EXPECT_EQ(log.containing("Error: Unable to get the audio device IDs.").size(), 1u);
}

TEST(AudioCaptureTest, AStreamingCaptureDeliversBlocksInOrderUntilItsReaderEndsIt) {
    auto device = std::make_shared<FakeAudioDevice>();
    device->input = {16000, 1};
    AudioProcessor processor(device);
    LiveAudioCapture capture = processor.startStreamingRecordingLive();
    ASSERT_TRUE(device->running);
    device->deliver(std::vector<float>(1600, 0.25f));
    device->deliver(std::vector<float>(800, 0.5f));
    EXPECT_EQ(capture.stream->next(), std::vector<float>(1600, 0.25f));
    EXPECT_EQ(capture.stream->next(), std::vector<float>(800, 0.5f));

    capture.stream->finish();
    EXPECT_FALSE(device->running);
    EXPECT_FALSE(processor.isRecording());
    EXPECT_EQ(capture.stream->next(), std::nullopt);
}

TEST(AudioCaptureTest, AStreamingCaptureThatWillNotStartEndsItsStreamWithTheError) {
    auto device = std::make_shared<FakeAudioDevice>();
    device->startFailure = "The sound device could not be started (Device unavailable).";
    AudioProcessor processor(device);
    LiveAudioCapture capture = processor.startStreamingRecordingLive();
    EXPECT_THROW(capture.stream->next(), AudioDeviceError);
    EXPECT_EQ(capture.stream->next(), std::nullopt);
    EXPECT_FALSE(device->running);
}

TEST(AudioCaptureTest, AStreamOutlivingItsProcessorEndsWithoutTouchingIt) {
    auto device = std::make_shared<FakeAudioDevice>();
    std::unique_ptr<LiveAudioStream> stream;
    {
        AudioProcessor processor(device);
        stream = processor.startStreamingRecordingLive().stream;
    }
    EXPECT_FALSE(device->running);
    stream->finish();
    EXPECT_EQ(device->stops, 1);
}

TEST(AudioCaptureTest, TheDefaultInputOfAMachineWithoutSoundIsAClearError) {
    try {
        platform::audiodevice::PortAudioDevice probe;
        probe.inputFormat();
        GTEST_SKIP() << "this machine has a sound input";
    } catch (const AudioDeviceError&) {
        // No input here, which is what the test needs.
    }
    AudioProcessor processor;
    try {
        processor.startRecordingLive();
        FAIL() << "no error";
    } catch (const AudioDeviceError& error) {
        EXPECT_NE(std::string(error.what()).find("sound"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace susurrant
