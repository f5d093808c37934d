#include "QuillaryCore/Automation/BackfillCampaign.hpp"

#include <limits>

#include <nlohmann/json.hpp>

namespace quillary {
namespace {

using Json = nlohmann::ordered_json;

bool hasBoolean(const Json& json, const char* key) { return json.contains(key) && json[key].is_boolean(); }
// A whole number that fits a signed 64-bit integer.
bool hasInteger(const Json& json, const char* key) {
    if (!json.contains(key) || !json[key].is_number_integer()) return false;
    return !json[key].is_number_unsigned() ||
           json[key].get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
}
bool hasText(const Json& json, const char* key) { return json.contains(key) && json[key].is_string(); }

bool hasEveryField(const Json& json) {
    return json.is_object() && hasBoolean(json, "active") && hasBoolean(json, "paused") &&
           hasInteger(json, "batchSize") && hasText(json, "scope") && hasInteger(json, "scopeN") &&
           hasText(json, "scopeSince") && hasInteger(json, "total") && hasInteger(json, "done") &&
           hasText(json, "startedAt");
}

}  // namespace

std::string BackfillCampaign::metaKey(const std::string& slug) { return "backfill_campaign:" + slug; }

std::optional<std::string> BackfillCampaign::encoded() const {
    Json json;
    json["active"] = active;
    json["paused"] = paused;
    json["batchSize"] = batchSize;
    json["scope"] = scope;
    json["scopeN"] = scopeN;
    json["scopeSince"] = scopeSince;
    json["total"] = total;
    json["done"] = done;
    json["startedAt"] = startedAt;
    try {
        return json.dump();
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

std::optional<BackfillCampaign> BackfillCampaign::decode(const std::string& text) {
    const Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded() || !hasEveryField(json)) return std::nullopt;
    return BackfillCampaign{json["active"].get<bool>(),         json["paused"].get<bool>(),
                            json["batchSize"].get<std::int64_t>(), json["scope"].get<std::string>(),
                            json["scopeN"].get<std::int64_t>(),    json["scopeSince"].get<std::string>(),
                            json["total"].get<std::int64_t>(),     json["done"].get<std::int64_t>(),
                            json["startedAt"].get<std::string>()};
}

}  // namespace quillary
