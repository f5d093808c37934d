#pragma once

#include "Susurrant/Core/Models/FeatureInput.hpp"

namespace susurrant {

class MelSpectrogramInput : public FeatureInput {
public:
    explicit MelSpectrogramInput(platform::coreml::MLMultiArray audio) : FeatureInput({{"audio", std::move(audio)}}) {}
    const platform::coreml::MLMultiArray& audio() const { return array("audio"); }
};

}  // namespace susurrant
