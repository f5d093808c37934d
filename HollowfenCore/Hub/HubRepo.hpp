#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace hollowfen {

enum class HubRepoType { models, datasets, spaces };

std::string rawValue(HubRepoType type);
// Nothing for any text but "models", "datasets" and "spaces".
std::optional<HubRepoType> hubRepoType(std::string_view rawValue);

// A repository on the hub: "owner/name" and its kind.
struct HubRepo {
    std::string id;
    HubRepoType type = HubRepoType::models;

    bool operator==(const HubRepo&) const = default;
};

// {"id": …, "type": "models" | "datasets" | "spaces"}; any other type text
// fails to decode.
void to_json(nlohmann::json& json, const HubRepo& repo);
void from_json(const nlohmann::json& json, HubRepo& repo);

}  // namespace hollowfen

template <>
struct std::hash<hollowfen::HubRepo> {
    std::size_t operator()(const hollowfen::HubRepo& repo) const;
};
