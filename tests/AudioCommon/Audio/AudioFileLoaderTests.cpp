#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "AudioCommon/Audio/AudioFileLoader.hpp"
#include "AudioCommon/Audio/AudioLoadError.hpp"
#include "AudioCommon/Audio/WAVWriter.hpp"
#include "Platform/AVAudio/AVAudioError.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace audiocommon {
namespace {

using testsupport::TempDir;

std::vector<float> sine(double frequency, double rate, std::size_t count, float amplitude = 0.5f) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = amplitude * static_cast<float>(std::sin(2 * M_PI * frequency * static_cast<double>(i) / rate));
    }
    return samples;
}

// Upward zero crossings per second: the frequency of a clean sine.
double frequencyOf(const std::vector<float>& samples, double rate) {
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) crossings += samples[i - 1] < 0 && samples[i] >= 0;
    return crossings * rate / static_cast<double>(samples.size());
}

void run(const std::string& command) { ASSERT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command; }

TEST(ResampleTest, OutputLengthIsTheRoundedRatioAndThePitchStays) {
    struct Case { std::int64_t from, to; std::size_t count, expected; };
    for (Case c : {Case{48000, 16000, 16000, 5333}, Case{44100, 16000, 44100, 16000}, Case{16000, 24000, 1600, 2400},
                   Case{8000, 16000, 3, 6}}) {
        std::vector<float> input = sine(440, static_cast<double>(c.from), c.count);
        for (ResampleQuality quality : {ResampleQuality::standard, ResampleQuality::mastering}) {
            std::vector<float> output = AudioFileLoader::resample(input, c.from, c.to, quality);
            EXPECT_EQ(output.size(), c.expected) << c.from << " to " << c.to;
            if (c.count >= 1600) {
                EXPECT_NEAR(frequencyOf(output, static_cast<double>(c.to)), 440, 15) << c.from;
            }
        }
    }
    std::vector<float> some = {0.1f, 0.2f};
    EXPECT_EQ(AudioFileLoader::resample(some, 16000, 16000), some);
    EXPECT_EQ(AudioFileLoader::resample({}, 48000, 16000), std::vector<float>{});
}

TEST(ResampleTest, AResamplingThatCannotBeDoneThrowsInsteadOfPassingTheInputOn) {
    for (auto [from, to] : {std::pair<std::int64_t, std::int64_t>{0, 16000}, {48000, -1}, {48000, 100'000'000}}) {
        try {
            AudioFileLoader::resample({0.1f, 0.2f, 0.3f}, from, to);
            ADD_FAILURE() << from << " to " << to;
        } catch (const AudioLoadError& error) {
            EXPECT_EQ(error.kind(), AudioLoadError::Kind::resamplingFailed);
        }
    }
}

TEST(ResampleTest, StereoConvertsBothChannelsEvenOfDifferentLengths) {
    auto pair = AudioFileLoader::resampleStereo({sine(440, 48000, 4800), sine(880, 48000, 4800)}, 48000, 16000);
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(pair[0].size(), 1600u);
    EXPECT_NEAR(frequencyOf(pair[1], 16000), 880, 15);
    auto uneven = AudioFileLoader::resampleStereo({sine(440, 48000, 4800), sine(440, 48000, 2400)}, 48000, 16000);
    EXPECT_EQ(uneven[0].size(), 1600u);
    EXPECT_EQ(uneven[1].size(), 800u);
    EXPECT_TRUE(AudioFileLoader::resampleStereo({}, 48000, 16000).empty());
    auto three = AudioFileLoader::resampleStereo({{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}}, 16000, 32000);
    EXPECT_EQ(three.size(), 3u);
    EXPECT_EQ(three[2].size(), 4u);
}

TEST(AudioFileLoaderTest, AnM4ADecodesToItsFirstChannelAtTheTargetRate) {
    TempDir folder;
    const std::string file = (folder / "tone.m4a").string();
    run("ffmpeg -nostdin -y -f lavfi -i sine=frequency=440:duration=1:sample_rate=44100 -f lavfi "
        "-i sine=frequency=1000:duration=1:sample_rate=44100 -filter_complex amerge=inputs=2 -c:a aac " + file);
    std::vector<float> left = AudioFileLoader::load(file, 16000);
    EXPECT_NEAR(static_cast<double>(left.size()), 16000, 40);
    EXPECT_NEAR(frequencyOf(left, 16000), 440, 15);
    auto both = AudioFileLoader::loadStereo(file, 16000);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_NEAR(frequencyOf(both[1], 16000), 1000, 20);
}

TEST(AudioFileLoaderTest, AFileAtTheTargetRateComesBackUnconverted) {
    TempDir folder;
    std::vector<float> tone = sine(300, 16000, 4000);
    WAVWriter::write(tone, 16000, folder / "tone.wav");
    std::vector<float> loaded = AudioFileLoader::load(folder / "tone.wav", 16000);
    EXPECT_EQ(loaded, AudioFileLoader::loadWAV(folder / "tone.wav").samples);
    auto stereo = AudioFileLoader::loadStereo(folder / "tone.wav", 16000);
    EXPECT_EQ(stereo[0], stereo[1]);  // a mono file gives its channel twice
    EXPECT_THROW(AudioFileLoader::load(folder / "missing.wav", 16000), platform::avaudio::AVAudioError);
}

}  // namespace
}  // namespace audiocommon
