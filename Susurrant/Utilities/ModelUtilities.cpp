#include "Susurrant/Utilities/ModelUtilities.hpp"

#include <algorithm>
#include <set>

#include "HollowfenCore/Logging/Logging.hpp"
#include "Susurrant/Utilities/Constants.hpp"

namespace susurrant {

namespace {

ModelVariant englishVariant(long long encoderDim) {
    switch (encoderDim) {
        case 384: return ModelVariant::tinyEn;
        case 512: return ModelVariant::baseEn;
        case 768: return ModelVariant::smallEn;
        case 1024: return ModelVariant::mediumEn;
        default: return ModelVariant::baseEn;
    }
}

ModelVariant multilingualVariant(long long encoderDim) {
    switch (encoderDim) {
        case 384: return ModelVariant::tiny;
        case 512: return ModelVariant::base;
        case 768: return ModelVariant::small;
        case 1024: return ModelVariant::medium;
        case 1280: return ModelVariant::largev2;
        default: return ModelVariant::base;
    }
}

// Position of the first variant text the name contains; past the end for none.
std::size_t familyPosition(const std::string& name) {
    const auto& variants = allModelVariants();
    for (std::size_t i = 0; i < variants.size(); ++i) {
        if (name.find(description(variants[i])) != std::string::npos) return i;
    }
    return variants.size();
}

}  // namespace

ModelVariant ModelUtilities::detectVariant(long long logitsDim, long long encoderDim) {
    switch (logitsDim) {
        case 51864: return englishVariant(encoderDim);
        case 51865: return multilingualVariant(encoderDim);
        case 51866: return ModelVariant::largev3;
        default:
            hollowfen::Logging::error("Unrecognized vocabulary size: " + std::to_string(logitsDim) +
                                      ", defaulting to base variant");
            return ModelVariant::base;
    }
}

std::string ModelUtilities::tokenizerNameForVariant(ModelVariant variant) { return "openai/whisper-" + description(variant); }

std::vector<std::string> ModelUtilities::formatModelFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> markers;
    for (ModelVariant variant : allModelVariants()) {
        std::string text = description(variant);
        markers.push_back(text.find("large") == std::string::npos ? text + "/" : text);
    }
    std::set<std::string> folders;
    for (const auto& path : paths) {
        std::string folder = path.substr(0, path.find('/')) + "/";
        bool isModel = std::any_of(markers.begin(), markers.end(),
                                   [&](const std::string& marker) { return folder.find(marker) != std::string::npos; });
        if (isModel) folders.insert(folder.substr(0, folder.size() - 1));
    }
    std::vector<std::string> names(folders.begin(), folders.end());
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        std::size_t familyA = familyPosition(a);
        std::size_t familyB = familyPosition(b);
        return familyA != familyB ? familyA < familyB : a < b;
    });
    return names;
}

ModelSupport ModelUtilities::modelSupport(const std::string& deviceName, const std::optional<ModelSupportConfig>& config) {
    return config ? config->modelSupport(deviceName) : Constants::fallbackModelSupportConfig().modelSupport(deviceName);
}

}  // namespace susurrant
