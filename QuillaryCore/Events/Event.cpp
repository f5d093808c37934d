#include "QuillaryCore/Events/Event.hpp"

#include <fmt/format.h>

#include "QuillaryCore/Text/TimeText.hpp"


namespace quillary {

Event::Event(std::string_view type, std::string ts, std::optional<std::string> showSlug, std::optional<std::string> guid,
             JSONValue::Object payload)
    : type(type),
      ts(std::move(ts)),
      showSlug(std::move(showSlug)),
      guid(std::move(guid)),
      payload(std::move(payload)) {}

Event::Event(std::string_view type, std::optional<std::string> showSlug, std::optional<std::string> guid,
             JSONValue::Object payload)
    : Event(type, nowISO(), std::move(showSlug), std::move(guid), std::move(payload)) {}

std::string Event::nowISO() { return iso(std::chrono::system_clock::now()); }

std::string Event::iso(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{floor<seconds>(time - day)};
    return fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}+00:00", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), clock.hours().count(),
                       clock.minutes().count(), clock.seconds().count());
}

std::chrono::system_clock::time_point Event::date(std::string_view fromISO) {
    return TimeText::parse(fromISO).value_or(std::chrono::system_clock::now());
}

std::string Event::payloadJSONString() const {
    if (payload.empty()) return "{}";
    try {
        return JSONValue(payload).toJSON().dump();
    } catch (const JSONValueError&) {
        return "{}";
    } catch (const nlohmann::json::exception&) {
        return "{}";  // a text that is not valid UTF-8
    }
}

}  // namespace quillary
