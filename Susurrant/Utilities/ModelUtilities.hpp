#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HollowfenCore/Hub/HubApi.hpp"
#include "Susurrant/Core/ModelSupportConfig.hpp"
#include "Susurrant/Core/ModelVariant.hpp"
#include "Susurrant/Core/WhisperTokenizer.hpp"

namespace susurrant {

// The Whisper package's model helpers; the foundation's own live in
// hollowfen::ModelUtilities.
struct ModelUtilities {
    // The vocabulary width picks the family, the encoder width the size; an
    // unknown vocabulary is logged and read as base.
    static ModelVariant detectVariant(long long logitsDim, long long encoderDim);
    // "openai/whisper-" and the variant's text.
    static std::string tokenizerNameForVariant(ModelVariant variant);
    // The model folder names in repository file paths, sorted by family.
    static std::vector<std::string> formatModelFiles(const std::vector<std::string>& paths);
    // The device's support in `config`, or in the built-in fallback.
    static ModelSupport modelSupport(const std::string& deviceName,
                                     const std::optional<ModelSupportConfig>& config = std::nullopt);
    // The variant's tokenizer from the first local folder holding
    // "tokenizer.json" (the hub copy, `tokenizerFolder`, then the others in
    // order), else fetched from the hub. A broken local copy is logged and
    // replaced by a download; only a failed download throws. Downloads go
    // through `connection`.
    static std::shared_ptr<const WhisperTokenizer> loadTokenizer(
        ModelVariant variant, const std::optional<std::filesystem::path>& tokenizerFolder = std::nullopt,
        const std::vector<std::filesystem::path>& additionalSearchPaths = {}, bool useBackgroundSession = false,
        hollowfen::HubApi::Connection connection = hollowfen::HubApi::Connection::standard());
};

}  // namespace susurrant
