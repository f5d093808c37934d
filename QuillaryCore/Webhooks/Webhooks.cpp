#include "QuillaryCore/Webhooks/Webhooks.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Crypto/Hmac.hpp"

namespace quillary::Webhooks {
namespace {

// Whole numbers go out without a fraction ("3", not "3.0"), as receivers of
// the original product read them.
nlohmann::json wireJSON(const JSONValue& value) {
    switch (value.kind()) {
        case JSONValue::Kind::number: {
            const double number = value.asNumber();
            if (!std::isfinite(number)) return value.toJSON();
            constexpr double exactLimit = 9007199254740992.0;  // 2^53
            if (std::trunc(number) == number && std::fabs(number) <= exactLimit) {
                return static_cast<std::int64_t>(number);
            }
            return number;
        }
        case JSONValue::Kind::array: {
            nlohmann::json array = nlohmann::json::array();
            for (const JSONValue& element : value.asArray()) array.push_back(wireJSON(element));
            return array;
        }
        case JSONValue::Kind::object: {
            nlohmann::json object = nlohmann::json::object();
            for (const auto& [key, member] : value.asObject()) object[key] = wireJSON(member);
            return object;
        }
        default: return value.toJSON();
    }
}

}  // namespace

Envelope Envelope::of(const Event& event, std::string deliveryID, std::string occurredAt) {
    Envelope envelope{std::move(deliveryID), event.type, std::move(occurredAt), std::nullopt, std::nullopt,
                      event.payload};
    if (event.showSlug) envelope.show = std::map<std::string, std::string>{{"slug", *event.showSlug}};
    if (event.guid) envelope.episode = std::map<std::string, std::string>{{"guid", *event.guid}};
    return envelope;
}

nlohmann::json Envelope::toJSON() const {
    nlohmann::json json = nlohmann::json::object();
    json["id"] = id;
    json["type"] = type;
    json["occurredAt"] = occurredAt;
    if (show) json["show"] = *show;
    if (episode) json["episode"] = *episode;
    json["data"] = wireJSON(JSONValue(data));
    return json;
}

std::string sortedCompactJSON(const nlohmann::json& value) {
    // nlohmann's objects keep their keys sorted. A solidus can only stand
    // inside a string, so escaping every one in the text is exact.
    const std::string compact = value.dump();
    std::string text;
    text.reserve(compact.size());
    for (char c : compact) {
        if (c == '/') text += '\\';
        text += c;
    }
    return text;
}

std::string jsonBody(const Event& event, const std::string& deliveryID, const std::string& occurredAt) {
    try {
        return sortedCompactJSON(Envelope::of(event, deliveryID, occurredAt).toJSON());
    } catch (const std::exception&) {
        return "{}";
    }
}

std::string signature(std::string_view body, std::string_view secret) {
    return "sha256=" + platform::crypto::hmacSha256Hex(secret, body);
}

std::vector<std::pair<std::string, std::string>> requestHeaders(std::string_view eventType,
                                                                const std::string& deliveryID, std::string_view body,
                                                                std::string_view secret) {
    std::vector<std::pair<std::string, std::string>> headers{
        {contentTypeHeader, "application/json"}, {eventHeader, std::string(eventType)}, {deliveryHeader, deliveryID}};
    if (!secret.empty()) headers.emplace_back(signatureHeader, signature(body, secret));
    return headers;
}

std::vector<WebhookEntry> endpoints(const Event& event, const std::vector<WebhookEntry>& entries) {
    std::vector<WebhookEntry> matching;
    for (const WebhookEntry& entry : entries) {
        if (entry.enabled && std::find(entry.events.begin(), entry.events.end(), event.type) != entry.events.end()) {
            matching.push_back(entry);
        }
    }
    return matching;
}

}  // namespace quillary::Webhooks
