#include <fstream>
#include <iterator>
#include <set>

#include <nlohmann/json.hpp>

#include "HollowfenCore/Logging/Logging.hpp"
#include "HollowfenCore/Utilities/MachineFacts.hpp"
#include "HollowfenCore/Utilities/TextUtilities.hpp"
#include "Susurrant/Core/Susurrant.hpp"
#include "Susurrant/Utilities/Constants.hpp"
#include "Susurrant/Utilities/ModelUtilities.hpp"

namespace susurrant {

using hollowfen::Logging;

namespace {

std::string listText(const std::vector<std::string>& names) {
    std::string text = "[";
    for (std::size_t i = 0; i < names.size(); ++i) text += (i ? ", \"" : "\"") + names[i] + "\"";
    return text + "]";
}

std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw WhisperError::modelsUnavailable("Cannot read the model support file " + path.string() + ".");
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

std::string Susurrant::deviceName() { return hollowfen::MachineFacts::hwModel(); }

ModelSupport Susurrant::recommendedModels() {
    const std::string device = deviceName();
    Logging::debug("Running on " + device);
    return Constants::fallbackModelSupportConfig().modelSupport(device);
}

ModelSupportConfig Susurrant::fetchModelSupportConfig(const HubAccess& hub, const std::string& from,
                                                      const std::string& remoteConfigName, std::stop_token stop) {
    const hollowfen::HubApiWrapper hubApi = hub.wrapper(false);
    const hollowfen::HubRepo repo{from, hollowfen::HubRepoType::models};
    Logging::debug("Searching for config file matching \"" + remoteConfigName + "\" in " + from);
    try {
        const std::vector<std::string> names = hubApi.getFilenames(repo, "main", {remoteConfigName}, stop);
        if (names.empty()) {
            Logging::info("No config files found matching \"" + remoteConfigName + "\" in " + from +
                          ", using fallback");
            return Constants::fallbackModelSupportConfig();
        }
        if (names.size() > 1) {
            Logging::info("Multiple config files found (" + std::to_string(names.size()) + "): " + listText(names) +
                          ". Using first matching file: " + names.front());
        }
        const std::filesystem::path folder = hubApi.snapshot(repo, "main", {names.front()}, {}, stop);
        return decodeModelSupportConfig(nlohmann::json::parse(readWholeFile(folder / names.front())));
    } catch (const std::exception& error) {
        Logging::error(std::string("Fetch model support config failed with error: ") + error.what());
        return Constants::fallbackModelSupportConfig();
    }
}

ModelSupport Susurrant::recommendedRemoteModels(const HubAccess& hub, const std::string& from,
                                                const std::string& remoteConfigName, std::stop_token stop) {
    const std::string device = deviceName();
    return fetchModelSupportConfig(hub, from, remoteConfigName, stop).modelSupport(device);
}

std::vector<std::string> Susurrant::fetchAvailableModels(const HubAccess& hub, const std::string& from,
                                                         const std::vector<std::string>& matching,
                                                         const std::string& remoteConfigName, std::stop_token stop) {
    const std::vector<std::string> supported =
        fetchModelSupportConfig(hub, from, remoteConfigName, stop).modelSupport(deviceName()).supported;
    std::set<std::string> names;
    for (const std::string& glob : matching) {
        for (std::string& name : hollowfen::matchingGlob(supported, glob)) names.insert(std::move(name));
    }
    return ModelUtilities::formatModelFiles({names.begin(), names.end()});
}

}  // namespace susurrant
