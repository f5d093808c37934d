// The JSON form of the settings, carried over from the YAML mapping so that
// both forms share one set of keys and one decoder.
#include <chrono>

#include "Platform/YAML/DecodingError.hpp"
#include "QuillaryCore/Models/NodeJSON.hpp"
#include "QuillaryCore/Models/Settings.hpp"

namespace quillary {
namespace {

using Clock = std::chrono::system_clock;

constexpr const char* kRemindAfterKey = "update_remind_after";

// The reference date of the bundle's one date value, 2001-01-01T00:00:00Z.
constexpr Clock::time_point referenceDate{std::chrono::seconds{978307200}};

double secondsSinceReferenceDate(Clock::time_point time) {
    return std::chrono::duration<double>(time - referenceDate).count();
}

Clock::time_point fromSecondsSinceReferenceDate(double seconds) {
    return referenceDate + std::chrono::round<Clock::duration>(std::chrono::duration<double>(seconds));
}

std::optional<Clock::time_point> readRemindAfter(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    auto found = json.find(kRemindAfterKey);
    if (found == json.end() || found->is_null()) return std::nullopt;
    if (!found->is_number()) {
        throw platform::yaml::DecodingError(platform::yaml::DecodingError::Kind::typeMismatch, {kRemindAfterKey},
                                            "expected a number of seconds since 2001-01-01");
    }
    return fromSecondsSinceReferenceDate(found->get<double>());
}

}  // namespace

nlohmann::ordered_json Settings::toJSON() const {
    nlohmann::ordered_json json = NodeJSON::toJSON(toYAML());
    if (updateRemindAfter) json[kRemindAfterKey] = secondsSinceReferenceDate(*updateRemindAfter);
    return json;
}

Settings Settings::fromJSON(const nlohmann::json& json) {
    std::optional<Clock::time_point> remindAfter = readRemindAfter(json);
    nlohmann::json withoutDate = json;
    if (withoutDate.is_object()) withoutDate.erase(kRemindAfterKey);
    Settings settings = fromYAML(NodeJSON::toNode(withoutDate));
    settings.updateRemindAfter = remindAfter;
    return settings;
}

}  // namespace quillary
