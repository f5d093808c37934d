#pragma once

#include "Susurrant/Core/Models/FeatureInput.hpp"

namespace susurrant {

// The seven decoder inputs of one step; the arrays are shared, not copied,
// so the decoder can update its cache in place between steps.
class TextDecoderInput : public FeatureInput {
public:
    TextDecoderInput(platform::coreml::MLMultiArray input_ids, platform::coreml::MLMultiArray cache_length,
                     platform::coreml::MLMultiArray key_cache, platform::coreml::MLMultiArray value_cache,
                     platform::coreml::MLMultiArray kv_cache_update_mask,
                     platform::coreml::MLMultiArray encoder_output_embeds,
                     platform::coreml::MLMultiArray decoder_key_padding_mask)
        : FeatureInput({{"input_ids", std::move(input_ids)},
                        {"cache_length", std::move(cache_length)},
                        {"key_cache", std::move(key_cache)},
                        {"value_cache", std::move(value_cache)},
                        {"kv_cache_update_mask", std::move(kv_cache_update_mask)},
                        {"encoder_output_embeds", std::move(encoder_output_embeds)},
                        {"decoder_key_padding_mask", std::move(decoder_key_padding_mask)}}) {}

    const platform::coreml::MLMultiArray& input_ids() const { return array("input_ids"); }
    const platform::coreml::MLMultiArray& cache_length() const { return array("cache_length"); }
    const platform::coreml::MLMultiArray& key_cache() const { return array("key_cache"); }
    const platform::coreml::MLMultiArray& value_cache() const { return array("value_cache"); }
    const platform::coreml::MLMultiArray& kv_cache_update_mask() const { return array("kv_cache_update_mask"); }
    const platform::coreml::MLMultiArray& encoder_output_embeds() const { return array("encoder_output_embeds"); }
    const platform::coreml::MLMultiArray& decoder_key_padding_mask() const { return array("decoder_key_padding_mask"); }
};

}  // namespace susurrant
