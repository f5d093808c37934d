#pragma once

#include <string>
#include <string_view>

#include "QuillaryCore/Events/Event.hpp"

// The bodies of Slack and Discord incoming webhooks: one line about the event.
namespace quillary::WebhookFormat {

inline constexpr const char* slack = "slack";
inline constexpr const char* discord = "discord";

// True for exactly "slack" and "discord" (case matters): those endpoints get
// a body of their own, every other format the envelope.
bool hasOwnBody(std::string_view format);

// {"text": summary} for "slack", {"content": summary} otherwise; "{}" when
// the summary cannot be written (text that is not UTF-8).
std::string body(const Event& event, std::string_view format);

// "quillary — <type>", then ": <title>" when there is a title: the payload's
// "title" when it is a string (even an empty one), else the guid.
std::string summary(const Event& event);

}  // namespace quillary::WebhookFormat
