#pragma once

#include <string>
#include <vector>

namespace susurrant {

// The Whisper size variants.
enum class ModelVariant { tiny, tinyEn, base, baseEn, small, smallEn, medium, mediumEn, large, largev2, largev3 };

// "tiny", "tiny.en", … "large-v3": also the variant's printed form.
std::string description(ModelVariant variant);
bool isMultilingual(ModelVariant variant);
const std::vector<ModelVariant>& allModelVariants();

}  // namespace susurrant
