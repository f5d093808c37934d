#include "Susurrant/Utilities/ModelUtilities.hpp"

#include <algorithm>
#include <set>

#include "HollowfenCore/Hub/HubApiWrapper.hpp"
#include "HollowfenCore/Logging/Logging.hpp"
#include "HollowfenCore/Tokenizers/AutoTokenizerWrapper.hpp"
#include "Susurrant/Core/WhisperTokenizerWrapper.hpp"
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

namespace {

std::optional<std::filesystem::path> firstLocalTokenizerFolder(const std::vector<std::filesystem::path>& folders) {
    for (const auto& folder : folders) {
        std::filesystem::path file = folder / "tokenizer.json";
        std::error_code error;
        bool found = std::filesystem::is_regular_file(file, error);
        hollowfen::Logging::debug("Checking for local tokenizer at " + file.string() + " - " + (found ? "found" : "not found"));
        if (found) {
            hollowfen::Logging::debug("Found local tokenizer at " + folder.string());
            return folder;
        }
    }
    hollowfen::Logging::debug("No tokenizer found in any local search paths");
    return std::nullopt;
}

}  // namespace

std::shared_ptr<const WhisperTokenizer> ModelUtilities::loadTokenizer(
    ModelVariant variant, const std::optional<std::filesystem::path>& tokenizerFolder,
    const std::vector<std::filesystem::path>& additionalSearchPaths, bool useBackgroundSession,
    hollowfen::HubApi::Connection connection) {
    using hollowfen::tokenizers::AutoTokenizerWrapper;
    const std::string repoName = tokenizerNameForVariant(variant);
    hollowfen::HubApiWrapper hubApi(tokenizerFolder, std::nullopt, std::nullopt, useBackgroundSession,
                                    std::move(connection));
    const std::filesystem::path hubFolder = hubApi.localRepoLocation({repoName, hollowfen::HubRepoType::models});

    std::vector<std::filesystem::path> searchPaths = {hubFolder};
    if (tokenizerFolder) searchPaths.push_back(*tokenizerFolder);
    searchPaths.insert(searchPaths.end(), additionalSearchPaths.begin(), additionalSearchPaths.end());
    if (auto local = firstLocalTokenizerFolder(searchPaths)) {
        hollowfen::Logging::debug("Loading tokenizer from " + local->string());
        try {
            return std::make_shared<WhisperTokenizerWrapper>(AutoTokenizerWrapper::fromModelFolder(*local, true), *local);
        } catch (const std::exception& error) {
            hollowfen::Logging::debug(std::string("Error loading local tokenizer: ") + error.what());
        }
    }
    hollowfen::Logging::debug("Downloading tokenizer from Hub at " + hubFolder.string());
    return std::make_shared<WhisperTokenizerWrapper>(AutoTokenizerWrapper::fromPretrained(repoName, hubApi, true),
                                                     hubFolder);
}

}  // namespace susurrant
