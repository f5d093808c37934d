#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace susurrant {

// The models of one device class: the recommended one, those it runs, and
// the known ones it cannot run.
struct ModelSupport {
    std::string defaultModel;
    std::vector<std::string> supported;
    std::vector<std::string> disabled;

    bool operator==(const ModelSupport&) const = default;
};

// One device class, recognised by hardware identifier prefixes.
struct DeviceSupport {
    std::optional<std::string> chips;
    std::vector<std::string> identifiers;
    ModelSupport models;
};

// Which models each device class supports, as a model repository's
// configuration file gives it.
class ModelSupportConfig {
public:
    // With `includeFallback`, a configuration whose name is part of the
    // built-in fallback's name is merged with the fallback's classes.
    ModelSupportConfig(std::string repoName, std::string repoVersion, std::vector<DeviceSupport> deviceSupports,
                       bool includeFallback = true);

    const std::string& repoName() const { return repoName_; }
    const std::string& repoVersion() const { return repoVersion_; }
    const std::vector<DeviceSupport>& deviceSupports() const { return deviceSupports_; }
    std::vector<DeviceSupport>& deviceSupports() { return deviceSupports_; }
    const std::vector<std::string>& knownModels() const { return knownModels_; }
    const DeviceSupport& defaultSupport() const { return defaultSupport_; }

    // The class whose identifier is the longest prefix of `deviceName`
    // (the earlier class on a tie), else the default support.
    ModelSupport modelSupport(const std::string& deviceName) const;

private:
    static std::vector<DeviceSupport> merged(const std::vector<DeviceSupport>& remote,
                                             const std::vector<DeviceSupport>& fallback);

    std::string repoName_;
    std::string repoVersion_;
    std::vector<DeviceSupport> deviceSupports_;
    std::vector<std::string> knownModels_;
    DeviceSupport defaultSupport_;
};

nlohmann::json encodeModelSupportConfig(const ModelSupportConfig& config);
// Builds with merging allowed; throws JSONDecodingError.
ModelSupportConfig decodeModelSupportConfig(const nlohmann::json& json);

}  // namespace susurrant
