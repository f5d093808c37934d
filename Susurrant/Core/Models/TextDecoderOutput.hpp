#pragma once

#include "Susurrant/Core/Models/FeatureOutput.hpp"

namespace susurrant {

class TextDecoderOutput : public FeatureOutput {
public:
    using FeatureOutput::FeatureOutput;
    // The positions of the largest logits are accepted and not kept: the
    // provider holds exactly the three other features.
    TextDecoderOutput(const platform::coreml::MLMultiArray& logits, const platform::coreml::MLMultiArray& key_cache_updates,
                      const platform::coreml::MLMultiArray& value_cache_updates,
                      const platform::coreml::MLMultiArray& /*topIndices*/)
        : FeatureOutput(platform::coreml::MLDictionaryFeatureProvider(std::map<std::string, platform::coreml::MLMultiArray>{
              {"logits", logits}, {"key_cache_updates", key_cache_updates}, {"value_cache_updates", value_cache_updates}})) {}

    platform::coreml::MLMultiArray logits() const { return required("logits"); }
    platform::coreml::MLMultiArray key_cache_updates() const { return required("key_cache_updates"); }
    platform::coreml::MLMultiArray value_cache_updates() const { return required("value_cache_updates"); }
    std::optional<platform::coreml::MLMultiArray> alignment_heads_weights() const {
        return optional("alignment_heads_weights");
    }
};

}  // namespace susurrant
