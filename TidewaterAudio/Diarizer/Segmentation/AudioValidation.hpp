#pragma once

#include <span>
#include <vector>

#include "TidewaterAudio/Diarizer/Segmentation/AudioValidationResult.hpp"

namespace tidewater {

// Whether audio is long and loud enough to diarize, and whether a speaker
// embedding is usable.
class AudioValidation {
public:
    // The samples are taken as 16 kHz mono.
    AudioValidationResult validateAudio(std::span<const float> samples) const;
    bool validateEmbedding(const std::vector<float>& embedding) const;
};

}  // namespace tidewater
