#include "Susurrant/Core/ModelSupportConfig.hpp"

#include <algorithm>
#include <set>

#include "HollowfenCore/Logging/Logging.hpp"
#include "HollowfenCore/Utilities/Collections.hpp"
#include "Susurrant/Utilities/Constants.hpp"
#include "Susurrant/Utilities/JSONReading.hpp"

namespace susurrant {

using hollowfen::Logging;
using namespace jsonreading;

namespace {

std::vector<std::string> orderedUnion(const std::vector<DeviceSupport>& classes) {
    std::vector<std::string> all;
    for (const auto& device : classes) all.insert(all.end(), device.models.supported.begin(), device.models.supported.end());
    return hollowfen::orderedSet(all);
}

std::vector<std::string> without(const std::vector<std::string>& known, const std::vector<std::string>& supported) {
    std::set<std::string> excluded(supported.begin(), supported.end());
    std::vector<std::string> rest;
    for (const auto& model : known) {
        if (!excluded.count(model)) rest.push_back(model);
    }
    return rest;
}

const DeviceSupport* firstSharingAnIdentifier(const DeviceSupport& remote, const std::vector<DeviceSupport>& fallback) {
    for (const auto& candidate : fallback) {
        for (const auto& identifier : candidate.identifiers) {
            if (std::find(remote.identifiers.begin(), remote.identifiers.end(), identifier) != remote.identifiers.end()) {
                return &candidate;
            }
        }
    }
    return nullptr;
}

std::string quotedList(const std::vector<std::string>& items) {
    std::string text = "[";
    for (std::size_t i = 0; i < items.size(); ++i) text += (i ? ", \"" : "\"") + items[i] + "\"";
    return text + "]";
}

}  // namespace

ModelSupportConfig::ModelSupportConfig(std::string repoName, std::string repoVersion,
                                       std::vector<DeviceSupport> deviceSupports, bool includeFallback)
    : repoName_(std::move(repoName)), repoVersion_(std::move(repoVersion)) {
    if (includeFallback && Constants::fallbackRepoName.find(repoName_) != std::string::npos) {
        deviceSupports_ = merged(deviceSupports, Constants::fallbackModelSupportConfig().deviceSupports());
    } else {
        deviceSupports_ = std::move(deviceSupports);
    }
    knownModels_ = orderedUnion(deviceSupports_);
    defaultSupport_ = DeviceSupport{std::nullopt, {}, ModelSupport{"openai_whisper-base", knownModels_, {}}};
    for (auto& device : deviceSupports_) device.models.disabled = without(knownModels_, device.models.supported);
}

std::vector<DeviceSupport> ModelSupportConfig::merged(const std::vector<DeviceSupport>& remote,
                                                      const std::vector<DeviceSupport>& fallback) {
    std::set<std::string> remoteIdentifiers;
    for (const auto& device : remote) remoteIdentifiers.insert(device.identifiers.begin(), device.identifiers.end());
    std::vector<DeviceSupport> result;
    for (const auto& device : remote) {
        const DeviceSupport* match = firstSharingAnIdentifier(device, fallback);
        if (!match) {
            result.push_back(device);
            continue;
        }
        DeviceSupport combined = device;
        combined.models.supported.insert(combined.models.supported.end(), match->models.supported.begin(),
                                         match->models.supported.end());
        combined.models.supported = hollowfen::orderedSet(combined.models.supported);
        combined.models.disabled.clear();
        result.push_back(std::move(combined));
    }
    for (const auto& device : fallback) {
        bool shared = std::any_of(device.identifiers.begin(), device.identifiers.end(),
                                  [&](const std::string& identifier) { return remoteIdentifiers.count(identifier) > 0; });
        if (!shared) result.push_back(device);
    }
    return result;
}

ModelSupport ModelSupportConfig::modelSupport(const std::string& deviceName) const {
    const DeviceSupport* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& device : deviceSupports_) {
        for (const auto& identifier : device.identifiers) {
            bool matches = deviceName.rfind(identifier, 0) == 0;
            if (matches && (!best || identifier.size() > bestLength)) {
                best = &device;
                bestLength = identifier.size();
            }
        }
    }
    if (best) {
        Logging::debug("Matched " + deviceName + " to devices: " + quotedList(best->identifiers));
        return best->models;
    }
    Logging::info("No device support found for " + deviceName + ", using default");
    return defaultSupport_.models;
}

nlohmann::json encodeModelSupportConfig(const ModelSupportConfig& config) {
    nlohmann::json devices = nlohmann::json::array();
    for (const auto& device : config.deviceSupports()) {
        nlohmann::json entry = {
            {"identifiers", device.identifiers},
            {"models", {{"default", device.models.defaultModel}, {"supported", device.models.supported}}}};
        if (device.chips) entry["chips"] = *device.chips;
        devices.push_back(std::move(entry));
    }
    return {{"name", config.repoName()}, {"version", config.repoVersion()}, {"device_support", devices}};
}

ModelSupportConfig decodeModelSupportConfig(const nlohmann::json& json) {
    auto name = read<std::string>(json, "name");
    auto version = read<std::string>(json, "version");
    const auto& list = required(json, "device_support");
    if (!list.is_array()) {
        throw JSONDecodingError(JSONDecodingError::Kind::typeMismatch, "The member \"device_support\" must be an array.");
    }
    std::vector<DeviceSupport> devices;
    for (const auto& entry : list) {
        DeviceSupport device;
        device.chips = readOptional<std::string>(entry, "chips");
        device.identifiers = read<std::vector<std::string>>(entry, "identifiers");
        const auto& models = required(entry, "models");
        device.models.defaultModel = read<std::string>(models, "default");
        device.models.supported = read<std::vector<std::string>>(models, "supported");
        devices.push_back(std::move(device));
    }
    return ModelSupportConfig(std::move(name), std::move(version), std::move(devices), true);
}

}  // namespace susurrant
