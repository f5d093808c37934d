#include "Susurrant/Core/Audio/VoiceActivityDetector.hpp"

#include <algorithm>
#include <stdexcept>

namespace susurrant {

VoiceActivityDetector::VoiceActivityDetector(std::int64_t sampleRate, std::int64_t frameLengthSamples,
                                             std::int64_t frameOverlapSamples)
    : sampleRate_(sampleRate), frameLengthSamples_(frameLengthSamples), frameOverlapSamples_(frameOverlapSamples) {
    if (frameLengthSamples < 1) {
        throw std::invalid_argument("A voice-activity frame must be at least one sample long.");
    }
}

std::vector<bool> VoiceActivityDetector::voiceActivityAsync(const std::vector<float>& samples) const {
    return voiceActivity(samples);
}

std::vector<std::pair<std::int64_t, std::int64_t>> VoiceActivityDetector::calculateActiveChunks(
    const std::vector<float>& samples) const {
    auto flags = voiceActivity(samples);
    auto count = static_cast<std::int64_t>(samples.size());
    std::vector<std::pair<std::int64_t, std::int64_t>> chunks;
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if (!flags[i]) continue;
        std::int64_t start = static_cast<std::int64_t>(i) * frameLengthSamples_;
        std::int64_t end = std::min(count, start + frameLengthSamples_);
        if (i == 0 || !flags[i - 1]) {
            chunks.emplace_back(start, end);
        } else {
            chunks.back().second = end;
        }
    }
    return chunks;
}

std::int64_t VoiceActivityDetector::voiceActivityIndexToAudioSampleIndex(std::int64_t index) const {
    return index * frameLengthSamples_;
}

float VoiceActivityDetector::voiceActivityIndexToSeconds(std::int64_t index) const {
    return static_cast<float>(index * frameLengthSamples_) / static_cast<float>(sampleRate_);
}

std::optional<std::pair<std::int64_t, std::int64_t>> VoiceActivityDetector::findLongestSilence(
    const std::vector<bool>& flags) const {
    std::optional<std::pair<std::int64_t, std::int64_t>> longest;
    auto count = static_cast<std::int64_t>(flags.size());
    std::int64_t i = 0;
    while (i < count) {
        if (flags[i]) {
            ++i;
            continue;
        }
        std::int64_t start = i;
        while (i < count && !flags[i]) ++i;
        if (!longest || i - start > longest->second - longest->first) longest = std::pair(start, i);
    }
    return longest;
}

std::vector<float> VoiceActivityDetector::voiceActivityClipTimestamps(const std::vector<float>& samples) const {
    std::vector<float> times;
    for (const auto& [start, end] : calculateSeekTimestamps(samples)) {
        times.push_back(start);
        times.push_back(end);
    }
    return times;
}

std::vector<std::pair<std::int64_t, std::int64_t>> VoiceActivityDetector::calculateNonSilentSeekClips(
    const std::vector<float>& samples) const {
    return calculateActiveChunks(samples);
}

std::vector<std::pair<float, float>> VoiceActivityDetector::calculateSeekTimestamps(const std::vector<float>& samples) const {
    std::vector<std::pair<float, float>> times;
    auto rate = static_cast<float>(sampleRate_);
    for (const auto& [start, end] : calculateActiveChunks(samples)) {
        times.emplace_back(static_cast<float>(start) / rate, static_cast<float>(end) / rate);
    }
    return times;
}

}  // namespace susurrant
