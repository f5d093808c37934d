#include "TidewaterAudio/Shared/AudioWAV.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/AVAudio/PCM16WAV.hpp"

namespace tidewater::AudioWAV {

std::vector<std::uint8_t> data(std::span<const float> samples, double sampleRate, bool normalize) {
    float peak = samples.empty() ? 1.0f : 0.0f;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    if (!normalize || !(peak > 0.0f)) return platform::avaudio::pcm16WAVBytes(samples, 1, sampleRate);
    std::vector<float> scaled(samples.begin(), samples.end());
    for (float& s : scaled) s /= peak;
    return platform::avaudio::pcm16WAVBytes(scaled, 1, sampleRate);
}

}  // namespace tidewater::AudioWAV
