#include "HollowfenCore/Hub/HubRepo.hpp"

namespace hollowfen {

std::string rawValue(HubRepoType type) {
    switch (type) {
        case HubRepoType::models: return "models";
        case HubRepoType::datasets: return "datasets";
        case HubRepoType::spaces: return "spaces";
    }
    return "models";
}

std::optional<HubRepoType> hubRepoType(std::string_view rawValue) {
    if (rawValue == "models") return HubRepoType::models;
    if (rawValue == "datasets") return HubRepoType::datasets;
    if (rawValue == "spaces") return HubRepoType::spaces;
    return std::nullopt;
}

void to_json(nlohmann::json& json, const HubRepo& repo) {
    json = nlohmann::json{{"id", repo.id}, {"type", rawValue(repo.type)}};
}

void from_json(const nlohmann::json& json, HubRepo& repo) {
    std::string typeText = json.at("type").get<std::string>();
    auto type = hubRepoType(typeText);
    if (!type) {
        throw nlohmann::json::type_error::create(302, "\"" + typeText + "\" is not a repository type", &json);
    }
    repo.id = json.at("id").get<std::string>();
    repo.type = *type;
}

}  // namespace hollowfen

std::size_t std::hash<hollowfen::HubRepo>::operator()(const hollowfen::HubRepo& repo) const {
    return std::hash<std::string>()(repo.id) * 31 + std::hash<std::string>()(hollowfen::rawValue(repo.type));
}
