// Conversion to mono at the target rate, on speech made at test time and
// encoded by ffmpeg, with ffmpeg's own decode as the reference.
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "Platform/AVAudio/AVAudioError.hpp"
#include "Platform/AVAudio/AVAudioFormat.hpp"
#include "Platform/AVAudio/AVAudioPCMBuffer.hpp"
#include "TidewaterAudio/Shared/AudioConverter.hpp"
#include "tests/TestSupport/TempDir.hpp"
#include "tests/TidewaterAudio/Shared/AudioTestSupport.hpp"

namespace {

using namespace tidewater;
namespace av = platform::avaudio;
namespace fs = std::filesystem;

av::AVAudioPCMBuffer buffer(double rate, av::AVAudioChannelCount channels, av::AVAudioFrameCount frames,
                            const std::function<float(av::AVAudioChannelCount, av::AVAudioFrameCount)>& sample,
                            bool interleaved = false) {
    auto format = av::AVAudioFormat::make(av::AVAudioCommonFormat::pcmFormatFloat32, rate, channels, interleaved);
    auto made = av::AVAudioPCMBuffer::make(*format, frames);
    made->setFrameLength(frames);
    for (av::AVAudioChannelCount c = 0; c < channels; ++c) {
        for (av::AVAudioFrameCount f = 0; f < frames; ++f) made->setSampleFromFloat(c, f, sample(c, f));
    }
    return std::move(*made);
}

class AudioConverterFileTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new testsupport::TempDir;
        speech = audiotests::makeSpeech(folder->path());
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    static inline testsupport::TempDir* folder = nullptr;
    static inline fs::path speech;
};

TEST_F(AudioConverterFileTest, EveryContainerBecomesMonoAtTheTargetRate) {
    struct Case {
        const char* file;
        std::string options;
    };
    const std::vector<Case> cases = {
        {"stereo44.mp3", "-ar 44100 -ac 2"},
        {"stereo44.m4a", "-ar 44100 -ac 2 -c:a aac"},
        {"stereo48.opus", "-ar 48000 -ac 2 -c:a libopus"},
        {"mono.ogg", "-ar 22050 -c:a libvorbis"},
        {"stereo.flac", "-ar 32000 -ac 2"},
        {"mono16k.wav", "-ar 16000"},
        {"video.mp4", "-f lavfi -i color=c=black:s=64x64:d=4 -shortest -c:v libx264 -c:a aac -ac 2 -ar 48000"},
    };
    const AudioConverter converter;
    const double seconds = 3.668753;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        fs::path file;
        if (std::string(c.file) == "video.mp4") {
            file = folder->path() / c.file;
            audiotests::run("ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=black:s=64x64:d=4 -i '" +
                            speech.string() + "' -shortest -c:v libx264 -c:a aac -ac 2 -ar 48000 '" + file.string() +
                            "'");
        } else {
            file = audiotests::encode(speech, folder->path() / c.file, c.options);
        }
        const std::vector<float> samples = converter.resampleAudioFile(file);
        EXPECT_NEAR(static_cast<double>(samples.size()), seconds * 16000, 0.03 * seconds * 16000);
        const std::vector<float> reference = audiotests::ffmpegSamples(file, 16000, folder->path());
        EXPECT_GT(audiotests::correlation(samples, reference), 0.98);
    }
}

TEST_F(AudioConverterFileTest, AFileAtTheTargetRateIsNotResampled) {
    const fs::path wav = audiotests::encode(speech, folder->path() / "at16k.wav", "-ar 16000 -c:a pcm_f32le");
    const std::vector<float> samples = AudioConverter().resampleAudioFile(wav);
    const std::vector<float> reference = audiotests::ffmpegSamples(wav, 16000, folder->path());
    ASSERT_EQ(samples.size(), reference.size());
    for (std::size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(samples[i], reference[i]) << i;
}

TEST_F(AudioConverterFileTest, FileBlocksResampleAsTheWholeSignalDoes) {
    const fs::path file = audiotests::encode(speech, folder->path() / "stereo44.flac", "-ar 44100 -ac 2");
    const std::vector<float> atSourceRate = AudioConverter(44100.0).resampleAudioFile(file);
    const std::vector<float> whole = AudioConverter().resample(atSourceRate, 44100);
    const std::vector<float> blocks = AudioConverter().resampleAudioFile(file);
    ASSERT_EQ(blocks.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) ASSERT_NEAR(blocks[i], whole[i], 1e-5f) << i;
}

TEST_F(AudioConverterFileTest, AFileWithoutFramesGivesNoSamples) {
    const fs::path empty = folder->path() / "empty.wav";
    audiotests::run("sox -n -r 44100 -c 2 '" + empty.string() + "' trim 0 0");
    EXPECT_TRUE(AudioConverter().resampleAudioFile(empty).empty());
}

TEST_F(AudioConverterFileTest, BrokenFilesFailWithTheAudioLayersError) {
    const fs::path mp3 = audiotests::encode(speech, folder->path() / "whole.mp3", "-ar 44100 -ac 2");
    const std::string bytes = testsupport::readFile(mp3);
    testsupport::writeFile(folder->path() / "cut.mp3", bytes.substr(0, bytes.size() / 2));
    testsupport::writeFile(folder->path() / "noise.m4a", std::string(5000, '\x5a'));
    for (const char* name : {"cut.mp3", "noise.m4a", "missing.wav"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(AudioConverter().resampleAudioFile(folder->path() / name), av::AVAudioError);
    }
}

TEST(AudioConverterTest, ABufferInTheTargetFormatIsCopied) {
    const auto ramp = buffer(16000, 1, 1000, [](auto, auto f) { return static_cast<float>(f) / 1000.0f; });
    const std::vector<float> samples = AudioConverter().resampleBuffer(ramp);
    ASSERT_EQ(samples.size(), 1000u);
    for (std::size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(samples[i], static_cast<float>(i) / 1000.0f);
    EXPECT_TRUE(AudioConverter().resampleBuffer(buffer(16000, 1, 0, [](auto, auto) { return 0.0f; })).empty());
}

TEST(AudioConverterTest, ThreeOrMoreChannelsAreAveragedAndInterpolated) {
    // Channel c of frame f holds (c + 1) × f / 10000, so the average is 2.5 f / 10000.
    const auto sample = [](av::AVAudioChannelCount c, av::AVAudioFrameCount f) {
        return static_cast<float>(c + 1) * static_cast<float>(f) / 10000.0f;
    };
    for (bool interleaved : {false, true}) {
        SCOPED_TRACE(interleaved ? "interleaved" : "planar");
        const std::vector<float> down = AudioConverter().resampleBuffer(buffer(48000, 4, 1000, sample, interleaved));
        ASSERT_EQ(down.size(), 333u);
        for (std::size_t i = 0; i < down.size(); ++i) ASSERT_NEAR(down[i], 2.5f * 3 * i / 10000.0f, 1e-5f) << i;
    }
    const auto three = buffer(16000, 3, 50, [](auto c, auto f) { return static_cast<float>(c * 100 + f); });
    const std::vector<float> mixed = AudioConverter().resampleBuffer(three);
    ASSERT_EQ(mixed.size(), 50u);
    for (std::size_t i = 0; i < mixed.size(); ++i) EXPECT_FLOAT_EQ(mixed[i], (1.0f / 3.0f) * (3.0f * i + 300.0f));
}

TEST(AudioConverterTest, StereoBuffersReachTheTargetRate) {
    const auto tone = [](av::AVAudioChannelCount, av::AVAudioFrameCount f) {
        return 0.5f * std::sin(2.0f * static_cast<float>(M_PI) * 440.0f * f / 44100.0f);
    };
    const std::vector<float> samples = AudioConverter().resampleBuffer(buffer(44100, 2, 44100, tone));
    EXPECT_NEAR(static_cast<double>(samples.size()), 16000, 2);
    // The tone comes through at its own pitch away from the edges.
    for (std::size_t i = 1000; i < 15000; i += 97) {
        ASSERT_NEAR(samples[i], 0.5f * std::sin(2.0f * static_cast<float>(M_PI) * 440.0f * i / 16000.0f), 0.01f) << i;
    }
}

TEST(AudioConverterTest, SampleArrays) {
    const AudioConverter converter;
    EXPECT_TRUE(converter.resample({}, 48000).empty());
    const std::vector<float> same = {0.1f, -0.2f, 0.3f};
    EXPECT_EQ(converter.resample(same, 16000), same);
    const std::vector<float> second(48000, 0.25f);
    const std::vector<float> down = converter.resample(second, 48000);
    EXPECT_NEAR(static_cast<double>(down.size()), 16000, 2);
    EXPECT_NEAR(down[8000], 0.25f, 1e-3f);
    EXPECT_EQ(AudioConverter(24000.0).resample(std::vector<float>(16000, 0.1f), 16000).size() / 100, 240u);
}

}  // namespace
