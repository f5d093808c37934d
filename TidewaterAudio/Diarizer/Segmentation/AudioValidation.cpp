#include "TidewaterAudio/Diarizer/Segmentation/AudioValidation.hpp"

#include <cmath>

namespace tidewater {

AudioValidationResult AudioValidation::validateAudio(std::span<const float> samples) const {
    AudioValidationResult result;
    result.durationSeconds = static_cast<float>(samples.size()) / 16000.0f;
    if (result.durationSeconds < 1.0f) result.issues.push_back("Audio too short (minimum 1 second)");
    if (samples.empty()) result.issues.push_back("No audio data");
    float sumOfSquares = 0.0f;
    for (float sample : samples) sumOfSquares += sample * sample;
    const float rms = samples.empty() ? 0.0f : std::sqrt(sumOfSquares / static_cast<float>(samples.size()));
    if (rms < 0.01f) result.issues.push_back("Audio too quiet or silent");
    result.isValid = result.issues.empty();
    return result;
}

bool AudioValidation::validateEmbedding(const std::vector<float>& embedding) const {
    if (embedding.empty()) return false;
    float sumOfSquares = 0.0f;
    for (float value : embedding) {
        if (!std::isfinite(value)) return false;
        sumOfSquares += value * value;
    }
    return std::sqrt(sumOfSquares) > 0.1f;
}

}  // namespace tidewater
