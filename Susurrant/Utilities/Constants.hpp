#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Susurrant/Core/ModelSupportConfig.hpp"

namespace susurrant {

struct Constants {
    static constexpr int maxTokenContext = 224;
    static constexpr int defaultWindowSamples = 480000;
    static constexpr std::uint32_t defaultAudioReadFrameSize = 1323000;
    static inline const std::string defaultLanguageCode = "en";
    // UTF-8 characters, in the order word timings try them.
    static const std::vector<std::string>& defaultPrependPunctuations();
    static const std::vector<std::string>& defaultAppendPunctuations();
    static inline const std::string specialTokenCharacters = "<|>";
    // Language name and code in table order; the last twelve names are
    // alternatives for codes already listed.
    static const std::vector<std::pair<std::string, std::string>>& languages();
    static const std::set<std::string>& languageCodes();
    static inline const std::string defaultRemoteConfigName = "config.json";
    static inline const std::string defaultRemoteEndpoint = "https://huggingface.co";
    static inline const std::string fallbackRepoName = "susurrant-coreml-fallback";

    // Built once on first use; each call hands out a copy.
    static ModelSupportConfig fallbackModelSupportConfig();
    static std::vector<std::string> knownModels();
};

}  // namespace susurrant
