#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Susurrant/Core/Audio/AudioProcessor.hpp"
#include "tests/Susurrant/Core/Audio/TestAudio.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace susurrant {
namespace {

using P = AudioProcessor;

TEST(AudioEnergyTest, EnergyOfASmallSignal) {
    auto energy = P::calculateEnergy({0.5f, -1.0f, 0.25f});
    EXPECT_NEAR(energy.avg, std::sqrt((0.25 + 1 + 0.0625) / 3), 1e-6);
    EXPECT_EQ(energy.max, 1.0f);
    EXPECT_EQ(energy.min, 0.25f);
    EXPECT_EQ(P::calculateAverageEnergy({}), 0.0f);
}

TEST(AudioEnergyTest, EnergyOfSpeechAgainstNumpy) {
    testsupport::TempDir folder;
    auto samples = testaudio::samplesBySox(testaudio::speak(folder.path(), "speech", "Rivers run to the sea."), folder.path());
    testaudio::writeRawFloats(folder / "speech.raw", samples);
    std::istringstream reference(testaudio::numpy(
        "print(np.sqrt(np.mean(x.astype(np.float64)**2)), np.abs(x).max(), np.abs(x).min())", folder / "speech.raw"));
    double rms = 0, largest = 0, smallest = 0;
    reference >> rms >> largest >> smallest;
    auto energy = P::calculateEnergy(samples);
    EXPECT_NEAR(energy.avg, rms, 1e-6);
    EXPECT_FLOAT_EQ(energy.max, static_cast<float>(largest));
    EXPECT_FLOAT_EQ(energy.min, static_cast<float>(smallest));
}

TEST(AudioEnergyTest, RelativeEnergy) {
    struct Case {
        std::vector<float> signal;
        std::optional<float> reference;
        float expected;
    };
    const std::vector<Case> cases{
        {{1, -1, 1, -1}, std::nullopt, 1.0f},
        {{0, 0, 0}, std::nullopt, 0.0f},
        {{0.1f, -0.1f}, std::nullopt, 2.0f / 3.0f},
        {{0.001f, -0.001f}, std::nullopt, 0.0f},
        {{0.1f, -0.1f}, 0.01f, 0.5f},
        // A reference below 1e-8 counts as −160 dB.
        {{0.1f, -0.1f}, 1e-12f, 140.0f / 160.0f},
    };
    for (const auto& c : cases) EXPECT_NEAR(P::calculateRelativeEnergy(c.signal, c.reference), c.expected, 1e-5);
}

TEST(AudioEnergyTest, ChunksMeasureTheirOwnStretchAndTheOverlap) {
    // Energy only in [3200, 4000): with overlap 400 the second chunk reaches it.
    std::vector<float> signal(4000, 0.0f);
    for (int i = 3200; i < 4000; ++i) signal[i] = 0.5f;
    EXPECT_EQ(P::calculateVoiceActivityInChunks(signal, 3, 1600, 0, 0.02f), (std::vector<bool>{false, false, true}));
    // [1600, 3600) holds 400 loud samples: rms = 0.5 × sqrt(400 / 2000).
    EXPECT_EQ(P::calculateVoiceActivityInChunks(signal, 3, 1600, 400, 0.2f), (std::vector<bool>{false, true, true}));
    std::vector<float> atThreshold(1600, 0.25f);
    EXPECT_EQ(P::calculateVoiceActivityInChunks(atThreshold, 1, 1600, 0, 0.25f), std::vector<bool>{false});
}

TEST(AudioEnergyTest, VoiceInTheNextBuffer) {
    struct Case {
        float seconds;
        std::size_t loudIndex;  // the one energy above the threshold, of 35
        bool expected;
    };
    const std::vector<Case> cases{
        {3.0f, 5, true},    // last 30 are 5…34; the oldest 20 are 5…24
        {3.0f, 25, false},  // beyond the examined 20
        {2.0f, 15, true},   // last 20 are 15…34; oldest 10 are 15…24
        {2.0f, 25, false},
        {0.5f, 34, true},   // the last 5, all examined
        {0.5f, 29, false},
        {0.05f, 34, false},  // nothing examined
    };
    for (const auto& c : cases) {
        std::vector<float> energies(35, 0.0f);
        energies[c.loudIndex] = 0.9f;
        EXPECT_EQ(P::isVoiceDetected(energies, c.seconds, 0.5f), c.expected) << c.seconds << " " << c.loudIndex;
    }
    EXPECT_FALSE(P::isVoiceDetected({}, 3.0f, 0.5f));
}

}  // namespace
}  // namespace susurrant

#include "Susurrant/Core/Audio/WaveformImage.hpp"

namespace susurrant {
namespace {

TEST(WaveformImageTest, SampleBytesBecomePixels) {
    // 1.0f is 0x3F800000: little-endian bytes 00 00 80 3F (blue, green, red, alpha).
    auto image = WaveformImage::fromSamples({1.0f, 0.0f, -2.0f, 0.5f}, 2.7, 2.0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->bytesPerRow, 8);
    EXPECT_EQ((std::vector<std::uint8_t>(image->pixels.begin(), image->pixels.begin() + 4)),
              (std::vector<std::uint8_t>{0x00, 0x00, 0x80, 0x3F}));
    EXPECT_FALSE(WaveformImage::fromSamples({1.0f}, 2, 1));
    EXPECT_FALSE(WaveformImage::fromSamples({1.0f}, -1, 1));
    EXPECT_FALSE(WaveformImage::fromSamples({1.0f}, 1e300, 1));
}

}  // namespace
}  // namespace susurrant
