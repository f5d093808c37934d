#pragma once

#include "Susurrant/Core/FeatureExtracting.hpp"
#include "Susurrant/Core/WhisperMLModel.hpp"

namespace susurrant {

// Runs the mel-spectrogram model; the spectrogram itself is computed inside it.
class FeatureExtractor : public FeatureExtracting, public WhisperMLModel {
public:
    // Read from the model description: "melspectrogram_features" dimension 1
    // and "audio" dimension 0; none without a model or such a feature.
    std::optional<std::int64_t> melCount() const override;
    std::optional<std::int64_t> windowSamples() const override;
    // Throws WhisperError::modelsUnavailable without a model and
    // CancelledError when stopped; a failed prediction passes through.
    std::optional<platform::coreml::MLMultiArray> logMelSpectrogram(const platform::coreml::MLMultiArray& audio,
                                                                    std::stop_token stop = {}) override;
};

}  // namespace susurrant
