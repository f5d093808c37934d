// The filters by what they do to tones: gains measured on sines after the
// filter has settled.
#include <cmath>
#include <complex>
#include <functional>

#include <gtest/gtest.h>

#include "TidewaterAudio/TTS/Shared/AudioPostProcessor.hpp"

namespace {

namespace post = tidewater::AudioPostProcessor;

std::vector<float> tone(float hz, float rate, int count = 24000) {
    std::vector<float> samples(count);
    for (int i = 0; i < count; ++i) samples[i] = 0.5f * std::sin(2.0f * static_cast<float>(M_PI) * hz * i / rate);
    return samples;
}

// Output RMS over input RMS on the second half.
float gain(const std::vector<float>& before, const std::vector<float>& after) {
    double in = 0, out = 0;
    for (std::size_t i = before.size() / 2; i < before.size(); ++i) {
        in += before[i] * before[i];
        out += after[i] * after[i];
    }
    return static_cast<float>(std::sqrt(out / in));
}

// Magnitudes of the first-order filters' transfer functions at a tone.
double highPassGain(double hz, double rate, double cutoff) {
    const double rc = 1.0 / (2.0 * M_PI * cutoff);
    const double alpha = rc / (rc + 1.0 / rate);
    const std::complex<double> z = std::polar(1.0, -2.0 * M_PI * hz / rate);
    return std::abs(alpha * (1.0 - z) / (1.0 - alpha * z));
}

double lowPassGain(double hz, double rate, double cutoff) {
    const double rc = 1.0 / (2.0 * M_PI * cutoff);
    const double alpha = (1.0 / rate) / (rc + 1.0 / rate);
    const std::complex<double> z = std::polar(1.0, -2.0 * M_PI * hz / rate);
    return std::abs(alpha / (1.0 - (1.0 - alpha) * z));
}

TEST(AudioPostProcessorTest, GainsOnTones) {
    struct Case {
        const char* name;
        float hz;
        std::function<void(std::vector<float>&)> filter;
        float expected;
        float tolerance;
    };
    const float rate = 24000.0f;
    const std::vector<Case> cases = {
        {"rumble filter removes 10 Hz", 10.0f, [&](auto& s) { post::removeRumble(s, rate, 80.0f); },
         static_cast<float>(highPassGain(10.0, rate, 80.0)), 0.005f},
        {"rumble filter passes 2 kHz", 2000.0f, [&](auto& s) { post::removeRumble(s, rate, 80.0f); },
         static_cast<float>(highPassGain(2000.0, rate, 80.0)), 0.005f},
        {"shelf cuts 10 kHz by 6 dB", 10000.0f, [&](auto& s) { post::deEss(s, rate, 6000.0f, -6.0f); }, 0.5f, 0.03f},
        {"shelf passes 200 Hz", 200.0f, [&](auto& s) { post::deEss(s, rate, 6000.0f, -6.0f); }, 1.0f, 0.01f},
        {"positive shelf boosts 10 kHz", 10000.0f, [&](auto& s) { post::deEss(s, rate, 6000.0f, 6.0f); }, 2.0f, 0.1f},
        {"smoothing softens 11 kHz", 11000.0f, [&](auto& s) { post::smoothHighFrequencies(s, rate, 10000.0f); },
         static_cast<float>(lowPassGain(11000.0, rate, 10000.0)), 0.005f},
        {"smoothing passes 100 Hz", 100.0f, [&](auto& s) { post::smoothHighFrequencies(s, rate, 10000.0f); },
         static_cast<float>(lowPassGain(100.0, rate, 10000.0)), 0.005f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> input = tone(c.hz, rate);
        std::vector<float> output = input;
        c.filter(output);
        EXPECT_NEAR(gain(input, output), c.expected, c.tolerance);
    }
}

TEST(AudioPostProcessorTest, RumbleFilterTakesAConstantToZeroAfterTheFirstSample) {
    std::vector<float> samples(100, 0.3f);
    post::removeRumble(samples, 16000.0f, 80.0f);
    EXPECT_EQ(samples[0], 0.3f);
    for (std::size_t i = 1; i < samples.size(); ++i) EXPECT_EQ(samples[i], 0.0f) << i;
}

TEST(AudioPostProcessorTest, ShortArraysPassUnchanged) {
    const std::vector<float> one{0.7f};
    const std::vector<float> two{0.7f, -0.2f};
    for (const auto& input : {one, two}) {
        std::vector<float> samples = input;
        post::deEss(samples, 24000.0f, 6000.0f, -6.0f);
        EXPECT_EQ(samples, input);
    }
    std::vector<float> samples = one;
    post::applyTtsPostProcessing(samples, 24000.0f, -6.0f, true);
    EXPECT_EQ(samples, one);
}

TEST(AudioPostProcessorTest, PostProcessingWithoutDeEssOrSmoothingOnlyRemovesRumble) {
    const std::vector<float> input = tone(9000.0f, 24000.0f, 2000);
    std::vector<float> expected = input;
    post::removeRumble(expected, 24000.0f, 80.0f);
    for (float amount : {0.0f, 3.0f}) {
        std::vector<float> samples = input;
        post::applyTtsPostProcessing(samples, 24000.0f, amount, false);
        EXPECT_EQ(samples, expected);
    }
    std::vector<float> cut = input;
    post::applyTtsPostProcessing(cut, 24000.0f, -6.0f, false);
    EXPECT_LT(gain(input, cut), gain(input, expected));
}

}  // namespace
