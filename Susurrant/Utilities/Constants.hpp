#pragma once

#include <string>
#include <vector>

#include "Susurrant/Core/ModelSupportConfig.hpp"

namespace susurrant {

struct Constants {
    static constexpr int maxTokenContext = 224;
    static inline const std::string defaultRemoteConfigName = "config.json";
    static inline const std::string defaultRemoteEndpoint = "https://huggingface.co";
    static inline const std::string fallbackRepoName = "susurrant-coreml-fallback";

    // Built once on first use; each call hands out a copy.
    static ModelSupportConfig fallbackModelSupportConfig();
    static std::vector<std::string> knownModels();
};

}  // namespace susurrant
