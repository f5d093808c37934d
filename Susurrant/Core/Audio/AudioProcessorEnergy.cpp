#include <algorithm>
#include <cmath>

#include "Susurrant/Core/Audio/AudioProcessor.hpp"
#include "Susurrant/Core/Audio/EnergyVAD.hpp"

namespace susurrant {

namespace {

float rootMeanSquare(const float* samples, std::size_t count) {
    if (count == 0) return 0.0f;
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return static_cast<float>(std::sqrt(sum / static_cast<double>(count)));
}

}  // namespace

float AudioProcessor::calculateAverageEnergy(const std::vector<float>& signal) {
    return rootMeanSquare(signal.data(), signal.size());
}

AudioEnergy AudioProcessor::calculateEnergy(const std::vector<float>& signal) {
    if (signal.empty()) return {0, 0, 0};
    float largest = 0;
    float smallest = std::fabs(signal.front());
    for (float sample : signal) {
        largest = std::max(largest, std::fabs(sample));
        smallest = std::min(smallest, std::fabs(sample));
    }
    return {calculateAverageEnergy(signal), largest, smallest};
}

float AudioProcessor::calculateRelativeEnergy(const std::vector<float>& signal, std::optional<float> reference) {
    float signalLevel = 20.0f * std::log10(calculateAverageEnergy(signal));
    float referenceLevel = reference ? 20.0f * std::log10(std::max(*reference, 0.00000001f)) : -60.0f;
    float relative = (signalLevel - referenceLevel) / (0.0f - referenceLevel);
    if (relative > 1.0f) return 1.0f;
    if (!(relative >= 0.0f)) return 0.0f;
    return relative;
}

std::vector<bool> AudioProcessor::calculateVoiceActivityInChunks(const std::vector<float>& signal, std::int64_t chunkCount,
                                                                 std::int64_t frameLengthSamples,
                                                                 std::int64_t frameOverlapSamples, float energyThreshold) {
    auto count = static_cast<std::int64_t>(signal.size());
    std::vector<bool> flags;
    flags.reserve(static_cast<std::size_t>(std::max<std::int64_t>(chunkCount, 0)));
    for (std::int64_t i = 0; i < chunkCount; ++i) {
        // A start past the signal measures nothing rather than reading beyond it.
        std::int64_t start = std::clamp<std::int64_t>(i * frameLengthSamples, 0, count);
        std::int64_t end = std::clamp<std::int64_t>(start + frameLengthSamples + frameOverlapSamples, start, count);
        float energy = rootMeanSquare(signal.data() + start, static_cast<std::size_t>(end - start));
        flags.push_back(energy > energyThreshold);
    }
    return flags;
}

std::vector<std::pair<std::int64_t, std::int64_t>> AudioProcessor::calculateNonSilentChunks(const std::vector<float>& signal) {
    return EnergyVAD(16000, 1600, 0, 0.02f).calculateActiveChunks(signal);
}

bool AudioProcessor::isVoiceDetected(const std::vector<float>& energies, float nextBufferInSeconds, float silenceThreshold) {
    auto k = static_cast<std::int64_t>(nextBufferInSeconds / 0.1f);
    auto wanted = static_cast<std::size_t>(std::max<std::int64_t>(k, 0));
    std::size_t recentCount = std::min(wanted, energies.size());
    auto recent = energies.end() - static_cast<std::ptrdiff_t>(recentCount);
    auto examinedCount = std::min(recentCount, std::max<std::size_t>(recentCount >= 10 ? recentCount - 10 : 0, 10));
    return std::any_of(recent, recent + static_cast<std::ptrdiff_t>(examinedCount),
                       [&](float energy) { return energy > silenceThreshold; });
}

}  // namespace susurrant
