#pragma once

#include "Susurrant/Core/Models/FeatureOutput.hpp"

namespace susurrant {

class AudioEncoderOutput : public FeatureOutput {
public:
    using FeatureOutput::FeatureOutput;
    explicit AudioEncoderOutput(const platform::coreml::MLMultiArray& encoder_output_embeds)
        : FeatureOutput(platform::coreml::MLDictionaryFeatureProvider(
              std::map<std::string, platform::coreml::MLMultiArray>{{"encoder_output_embeds", encoder_output_embeds}})) {}
    platform::coreml::MLMultiArray encoder_output_embeds() const { return required("encoder_output_embeds"); }
};

}  // namespace susurrant
