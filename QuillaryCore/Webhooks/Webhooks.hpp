#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "QuillaryCore/Events/Event.hpp"
#include "QuillaryCore/Models/WebhookEntry.hpp"

// What a webhook receiver sees of an event: the JSON envelope, the request
// headers and their signature, and which endpoints an event goes to.
namespace quillary::Webhooks {

inline constexpr const char* contentTypeHeader = "Content-Type";
inline constexpr const char* eventHeader = "X-Quillary-Event";
inline constexpr const char* deliveryHeader = "X-Quillary-Delivery";
inline constexpr const char* signatureHeader = "X-Quillary-Signature";

// The raw body of a delivery. `occurredAt` is when the delivery was
// prepared, not the event's own time.
struct Envelope {
    std::string id;
    std::string type;
    std::string occurredAt;
    // {"slug": …} when the event names a show.
    std::optional<std::map<std::string, std::string>> show;
    // {"guid": …} when the event names an episode.
    std::optional<std::map<std::string, std::string>> episode;
    JSONValue::Object data;

    static Envelope of(const Event& event, std::string deliveryID, std::string occurredAt);
    // Absent `show` and `episode` leave their keys out. Throws JSONValueError
    // for a payload number JSON cannot write.
    nlohmann::json toJSON() const;
};

// The envelope as compact JSON with sorted keys; "{}" when it cannot be
// written.
std::string jsonBody(const Event& event, const std::string& deliveryID, const std::string& occurredAt);

// Compact, every object's keys sorted, text as UTF-8, the solidus written
// "\/" as receivers built for the original product expect. Throws
// nlohmann::json's type error for text that is not UTF-8.
std::string sortedCompactJSON(const nlohmann::json& value);

// "sha256=" and the HMAC-SHA256 of the exact body bytes, keyed with the
// secret text's own bytes (the 64 hexadecimal characters, not the 32 bytes
// they spell), in lower-case hexadecimal.
std::string signature(std::string_view body, std::string_view secret);

// The headers of every attempt of one delivery, in this order:
// Content-Type, X-Quillary-Event, X-Quillary-Delivery and, only with a
// secret, X-Quillary-Signature over `body`.
std::vector<std::pair<std::string, std::string>> requestHeaders(std::string_view eventType,
                                                                const std::string& deliveryID, std::string_view body,
                                                                std::string_view secret);

// The enabled endpoints whose events name the event's type exactly, in
// list order. The master switch is the caller's to test.
std::vector<WebhookEntry> endpoints(const Event& event, const std::vector<WebhookEntry>& entries);

}  // namespace quillary::Webhooks
