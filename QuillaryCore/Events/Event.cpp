#include "QuillaryCore/Events/Event.hpp"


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

std::string Event::iso(std::chrono::system_clock::time_point time) { return TimeText::utcSecondsWithOffset(time); }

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
