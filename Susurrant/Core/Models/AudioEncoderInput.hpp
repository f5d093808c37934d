#pragma once

#include "Susurrant/Core/Models/FeatureInput.hpp"

namespace susurrant {

class AudioEncoderInput : public FeatureInput {
public:
    explicit AudioEncoderInput(platform::coreml::MLMultiArray melspectrogram_features) : FeatureInput({{"melspectrogram_features", std::move(melspectrogram_features)}}) {}
    const platform::coreml::MLMultiArray& melspectrogram_features() const { return array("melspectrogram_features"); }
};

}  // namespace susurrant
