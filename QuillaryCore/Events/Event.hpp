#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "QuillaryCore/Events/JSONValue.hpp"
#include "QuillaryCore/Text/TimeText.hpp"

namespace quillary {

// Something that happened to an episode, a queue run, the up-next list or the
// keyword watch. `ts` is UTC in the form 2024-03-05T07:08:09+00:00.
struct Event {
    std::string type;
    std::string ts;
    std::optional<std::string> showSlug;
    std::optional<std::string> guid;
    JSONValue::Object payload;

    Event(std::string_view type, std::string ts, std::optional<std::string> showSlug, std::optional<std::string> guid,
          JSONValue::Object payload);
    // Stamped with nowISO().
    explicit Event(std::string_view type, std::optional<std::string> showSlug = std::nullopt,
                   std::optional<std::string> guid = std::nullopt, JSONValue::Object payload = {});

    static std::string nowISO();
    // Whole seconds: the fraction is dropped, never rounded up.
    static std::string iso(std::chrono::system_clock::time_point time);
    // Reads any form TimeText::parse reads; unreadable text gives now.
    static std::chrono::system_clock::time_point date(std::string_view fromISO);

    // The payload as compact JSON object text; "{}" when it is empty or holds
    // something JSON cannot write.
    std::string payloadJSONString() const;

    bool operator==(const Event&) const = default;
};

}  // namespace quillary
