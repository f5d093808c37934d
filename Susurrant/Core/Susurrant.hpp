#pragma once

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "HollowfenCore/Hub/HubProgress.hpp"
#include "Susurrant/Core/HubAccess.hpp"
#include "Susurrant/Core/ModelSupportConfig.hpp"
#include "Susurrant/Utilities/WhisperError.hpp"

namespace susurrant {

using DownloadProgressCallback = std::function<void(const hollowfen::HubProgress&)>;

// The Whisper engine's main class.
class Susurrant {
public:
    static constexpr int sampleRate = 16000;
    static constexpr int hopLength = 160;
    static constexpr float secondsPerTimeToken = 0.02f;
    static inline const std::string defaultModelRepo = "veruvedavora/susurrant-coreml";

    // The machine's hardware model identifier, read once per process.
    static std::string deviceName();

    // Model support for this machine from the built-in table.
    static ModelSupport recommendedModels();
    // From the repository's support file, or the built-in table whenever it
    // cannot be listed, fetched or decoded; never fails.
    static ModelSupport recommendedRemoteModels(const HubAccess& hub, const std::string& from = defaultModelRepo,
                                                const std::string& remoteConfigName = "config.json",
                                                std::stop_token stop = {});
    static ModelSupportConfig fetchModelSupportConfig(const HubAccess& hub, const std::string& from = defaultModelRepo,
                                                      const std::string& remoteConfigName = "config.json",
                                                      std::stop_token stop = {});
    // The supported variants of this machine that match any glob, once
    // each, in presentation order.
    static std::vector<std::string> fetchAvailableModels(const HubAccess& hub, const std::string& from,
                                                         const std::vector<std::string>& matching,
                                                         const std::string& remoteConfigName = "config.json",
                                                         std::stop_token stop = {});

    // Fetches the one repository folder whose name ends in the variant
    // (trying "*<variant>/*", then "*openai*<variant>/*") and returns its
    // local copy. Throws WhisperError::modelsUnavailable when no folder or
    // several match, and the hub client's error unchanged.
    static std::filesystem::path download(const std::string& variant, const HubAccess& hub = {},
                                          bool useBackgroundSession = false, const std::string& from = defaultModelRepo,
                                          const DownloadProgressCallback& progressCallback = {},
                                          std::stop_token stop = {});
};

}  // namespace susurrant
