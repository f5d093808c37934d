#pragma once

#include "Susurrant/Core/Models/FeatureOutput.hpp"

namespace susurrant {

class MelSpectrogramOutput : public FeatureOutput {
public:
    using FeatureOutput::FeatureOutput;
    explicit MelSpectrogramOutput(const platform::coreml::MLMultiArray& melspectrogram_features)
        : FeatureOutput(platform::coreml::MLDictionaryFeatureProvider(
              std::map<std::string, platform::coreml::MLMultiArray>{{"melspectrogram_features", melspectrogram_features}})) {}
    platform::coreml::MLMultiArray melspectrogramFeatures() const { return required("melspectrogram_features"); }
};

}  // namespace susurrant
