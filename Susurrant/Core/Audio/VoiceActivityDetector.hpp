#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace susurrant {

// Judges fixed frames of 16 kHz samples as voiced or not; frame i starts at
// sample i × frameLengthSamples and also looks at the overlap after its end.
class VoiceActivityDetector {
public:
    // Throws std::invalid_argument for a frame length below one sample.
    VoiceActivityDetector(std::int64_t sampleRate, std::int64_t frameLengthSamples, std::int64_t frameOverlapSamples);
    virtual ~VoiceActivityDetector() = default;

    std::int64_t sampleRate() const { return sampleRate_; }
    std::int64_t frameLengthSamples() const { return frameLengthSamples_; }
    std::int64_t frameOverlapSamples() const { return frameOverlapSamples_; }

    // One flag per frame.
    virtual std::vector<bool> voiceActivity(const std::vector<float>& samples) const = 0;
    // For detectors whose judgement blocks (a model); the base asks voiceActivity.
    virtual std::vector<bool> voiceActivityAsync(const std::vector<float>& samples) const;
    // Runs of voiced frames as half-open sample ranges, overlap left out.
    virtual std::vector<std::pair<std::int64_t, std::int64_t>> calculateActiveChunks(const std::vector<float>& samples) const;
    virtual std::int64_t voiceActivityIndexToAudioSampleIndex(std::int64_t index) const;
    virtual float voiceActivityIndexToSeconds(std::int64_t index) const;
    // The first longest run of unvoiced frames as (first, one past last).
    virtual std::optional<std::pair<std::int64_t, std::int64_t>> findLongestSilence(const std::vector<bool>& flags) const;
    // The voiced ranges as flat start, end pairs in seconds.
    virtual std::vector<float> voiceActivityClipTimestamps(const std::vector<float>& samples) const;
    virtual std::vector<std::pair<std::int64_t, std::int64_t>> calculateNonSilentSeekClips(const std::vector<float>& samples) const;
    virtual std::vector<std::pair<float, float>> calculateSeekTimestamps(const std::vector<float>& samples) const;

private:
    std::int64_t sampleRate_;
    std::int64_t frameLengthSamples_;
    std::int64_t frameOverlapSamples_;
};

}  // namespace susurrant
