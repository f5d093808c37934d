#include "QuillaryCore/Models/AutomationStatus.hpp"

#include <array>

#include <nlohmann/json.hpp>

namespace quillary {
namespace {

using Reason = AutomationSkipReason;
constexpr std::array<std::pair<Reason, std::string_view>, 6> kRawValues = {{
    {Reason::ok, "ok"},
    {Reason::dailyCheckDisabled, "dailyCheckDisabled"},
    {Reason::outsideProcessingWindow, "outsideProcessingWindow"},
    {Reason::onBattery, "onBattery"},
    {Reason::lowPowerMode, "lowPowerMode"},
    {Reason::noAutoDownloadShows, "noAutoDownloadShows"},
}};

struct Unreadable {};

const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

std::optional<std::string> time(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = member(object, key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_string()) throw Unreadable{};
    return value->get<std::string>();
}

std::int64_t count(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = member(object, key);
    if (value == nullptr) return 0;
    if (!value->is_number_integer()) throw Unreadable{};
    return value->get<std::int64_t>();
}

Reason reason(const nlohmann::json& value) {
    if (!value.is_string()) throw Unreadable{};
    const auto parsed = automationSkipReasonFromRawValue(value.get<std::string>());
    if (!parsed) throw Unreadable{};
    return *parsed;
}

// The list a status without one holds.
std::vector<Reason> derivedReasons(Reason first) {
    return first == Reason::ok ? std::vector<Reason>{} : std::vector<Reason>{first};
}

}  // namespace

std::string_view rawValue(AutomationSkipReason value) {
    for (const auto& [known, raw] : kRawValues) {
        if (known == value) return raw;
    }
    return "ok";
}

std::optional<AutomationSkipReason> automationSkipReasonFromRawValue(std::string_view text) {
    for (const auto& [known, raw] : kRawValues) {
        if (raw == text) return known;
    }
    return std::nullopt;
}

std::string AutomationStatus::encoded() const {
    nlohmann::ordered_json object;
    if (lastRunAt) object["lastRunAt"] = *lastRunAt;
    if (nextRunAt) object["nextRunAt"] = *nextRunAt;
    object["processed"] = processed;
    object["done"] = done;
    object["failed"] = failed;
    object["lastSkipReason"] = std::string(rawValue(lastSkipReason));
    object["lastSkipReasons"] = nlohmann::json::array();
    for (Reason each : lastSkipReasons) object["lastSkipReasons"].push_back(std::string(rawValue(each)));
    return object.dump();
}

AutomationStatus AutomationStatus::make(std::optional<std::string> lastRunAt, std::optional<std::string> nextRunAt,
                                        std::int64_t processed, std::int64_t done, std::int64_t failed,
                                        AutomationSkipReason lastSkipReason,
                                        std::optional<std::vector<AutomationSkipReason>> lastSkipReasons) {
    return AutomationStatus{std::move(lastRunAt), std::move(nextRunAt), processed, done, failed, lastSkipReason,
                            lastSkipReasons ? std::move(*lastSkipReasons) : derivedReasons(lastSkipReason)};
}

std::optional<AutomationStatus> AutomationStatus::decode(std::string_view text) {
    const nlohmann::json object = nlohmann::json::parse(text, nullptr, false);
    if (object.is_discarded() || !object.is_object()) return std::nullopt;
    try {
        AutomationStatus status;
        status.lastRunAt = time(object, "lastRunAt");
        status.nextRunAt = time(object, "nextRunAt");
        status.processed = count(object, "processed");
        status.done = count(object, "done");
        status.failed = count(object, "failed");
        if (const nlohmann::json* first = member(object, "lastSkipReason")) status.lastSkipReason = reason(*first);
        if (const nlohmann::json* list = member(object, "lastSkipReasons")) {
            if (!list->is_array()) return std::nullopt;
            for (const nlohmann::json& each : *list) status.lastSkipReasons.push_back(reason(each));
        } else {
            status.lastSkipReasons = derivedReasons(status.lastSkipReason);
        }
        return status;
    } catch (const Unreadable&) {
        return std::nullopt;
    }
}

}  // namespace quillary
