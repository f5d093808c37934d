#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/CoreML/MLMultiArray.hpp"

namespace susurrant {

// The energy triple of a signal: root mean square, largest and smallest
// magnitude.
struct AudioEnergy {
    float avg;
    float max;
    float min;
};

// The package's audio stage: loading files as 16 kHz mono samples and the
// energy measures over such samples.
class AudioProcessor {
public:
    virtual ~AudioProcessor() = default;

    // `toLength` samples from `startAt` as a Float32 array, zero-padded past
    // the end; nothing (and an error line) for a start outside the samples.
    static std::optional<platform::coreml::MLMultiArray> padOrTrimAudio(const std::vector<float>& samples,
                                                                        std::int64_t startAt, std::int64_t toLength,
                                                                        bool saveSegment = false);
    virtual std::optional<platform::coreml::MLMultiArray> padOrTrim(const std::vector<float>& samples, std::int64_t startAt,
                                                                    std::int64_t toLength) const;

    // The root mean square; 0 for no samples.
    static float calculateAverageEnergy(const std::vector<float>& signal);
    static AudioEnergy calculateEnergy(const std::vector<float>& signal);
    // The level in dB placed between the reference (−60 dB when none) and
    // full scale, clamped to 0 … 1.
    static float calculateRelativeEnergy(const std::vector<float>& signal, std::optional<float> reference = std::nullopt);
    // Chunk i measures [i × length, i × length + length + overlap), cut at
    // the end of the signal; voiced when strictly above the threshold.
    static std::vector<bool> calculateVoiceActivityInChunks(const std::vector<float>& signal, std::int64_t chunkCount,
                                                            std::int64_t frameLengthSamples,
                                                            std::int64_t frameOverlapSamples, float energyThreshold);
    // The voiced stretches by the default energy detector.
    static std::vector<std::pair<std::int64_t, std::int64_t>> calculateNonSilentChunks(const std::vector<float>& signal);
    // Whether the older part of the newest `nextBufferInSeconds` of live
    // energies (one per 0.1 s) rises above the threshold.
    static bool isVoiceDetected(const std::vector<float>& energies, float nextBufferInSeconds, float silenceThreshold);
};

}  // namespace susurrant
