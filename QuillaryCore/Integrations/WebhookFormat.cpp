#include "QuillaryCore/Integrations/WebhookFormat.hpp"

#include "QuillaryCore/Webhooks/Webhooks.hpp"

namespace quillary::WebhookFormat {
namespace {

std::string title(const Event& event) {
    const auto found = event.payload.find("title");
    if (found != event.payload.end() && found->second.kind() == JSONValue::Kind::string) {
        return found->second.asString();
    }
    return event.guid.value_or("");
}

}  // namespace

bool hasOwnBody(std::string_view format) { return format == slack || format == discord; }

std::string body(const Event& event, std::string_view format) {
    const char* key = format == slack ? "text" : "content";
    try {
        return Webhooks::sortedCompactJSON(nlohmann::json{{key, summary(event)}});
    } catch (const std::exception&) {
        return "{}";
    }
}

std::string summary(const Event& event) {
    std::string text = "quillary \u2014 " + event.type;
    const std::string eventTitle = title(event);
    if (!eventTitle.empty()) text += ": " + eventTitle;
    return text;
}

}  // namespace quillary::WebhookFormat
