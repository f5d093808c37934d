#pragma once

#include "Susurrant/Core/AudioEncoding.hpp"
#include "Susurrant/Core/WhisperMLModel.hpp"

namespace susurrant {

// Runs the audio-encoder model on one spectrogram.
class AudioEncoder : public AudioEncoding, public WhisperMLModel {
public:
    // "encoder_output_embeds" dimensions 1 and 3 of the model description.
    std::optional<std::int64_t> embedSize() const override;
    std::optional<std::int64_t> sequenceLength() const;
    // Throws WhisperError::modelsUnavailable without a model and
    // CancelledError when stopped; a failed prediction passes through.
    std::optional<platform::coreml::MLMultiArray> encodeFeatures(const platform::coreml::MLMultiArray& features,
                                                                 std::stop_token stop = {}) override;
};

}  // namespace susurrant
