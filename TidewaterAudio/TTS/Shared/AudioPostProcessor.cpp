#include "TidewaterAudio/TTS/Shared/AudioPostProcessor.hpp"

#include <cmath>

namespace tidewater::AudioPostProcessor {

namespace {

constexpr float twoPi = 6.283185f;

}  // namespace

void applyTtsPostProcessing(std::vector<float>& samples, float sampleRate, float deEssAmount, bool smoothing) {
    removeRumble(samples, sampleRate, 80.0f);
    if (deEssAmount < 0.0f) deEss(samples, sampleRate, 6000.0f, deEssAmount);
    if (smoothing) smoothHighFrequencies(samples, sampleRate, 10000.0f);
}

void removeRumble(std::vector<float>& samples, float sampleRate, float cutoffHz) {
    if (samples.size() < 2) return;
    const float rc = 1.0f / (twoPi * cutoffHz);
    const float dt = 1.0f / sampleRate;
    const float alpha = rc / (rc + dt);
    float previousInput = samples[0];
    float previousOutput = 0.0f;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const float x = samples[i];
        const float y = alpha * (previousOutput + x - previousInput);
        samples[i] = y;
        previousOutput = y;
        previousInput = x;
    }
}

void deEss(std::vector<float>& samples, float sampleRate, float cutoffHz, float reductionDb) {
    if (samples.size() < 3) return;
    const float a = std::pow(10.0f, reductionDb / 40.0f);
    const float omega = twoPi * cutoffHz / sampleRate;
    const float alpha = std::sin(omega) / 1.414f;
    const float c = std::cos(omega);
    const float s = 2.0f * std::sqrt(a) * alpha;
    const float a0 = (a + 1.0f) - (a - 1.0f) * c + s;
    const float b0 = a * ((a + 1.0f) + (a - 1.0f) * c + s) / a0;
    const float b1 = -2.0f * a * ((a - 1.0f) + (a + 1.0f) * c) / a0;
    const float b2 = a * ((a + 1.0f) + (a - 1.0f) * c - s) / a0;
    const float a1 = 2.0f * ((a - 1.0f) - (a + 1.0f) * c) / a0;
    const float a2 = ((a + 1.0f) - (a - 1.0f) * c - s) / a0;
    float s1 = 0.0f;
    float s2 = 0.0f;
    for (float& x : samples) {
        const float input = x;
        const float y = b0 * input + s1;
        s1 = s2 + b1 * input - a1 * y;
        s2 = b2 * input - a2 * y;
        x = y;
    }
}

void smoothHighFrequencies(std::vector<float>& samples, float sampleRate, float cutoffHz) {
    if (samples.size() < 2) return;
    const float rc = 1.0f / (twoPi * cutoffHz);
    const float dt = 1.0f / sampleRate;
    const float alpha = dt / (rc + dt);
    float running = samples[0];
    for (std::size_t i = 1; i < samples.size(); ++i) {
        running = (1.0f - alpha) * running + alpha * samples[i];
        samples[i] = running;
    }
}

}  // namespace tidewater::AudioPostProcessor
