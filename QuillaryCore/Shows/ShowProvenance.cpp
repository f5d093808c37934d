#include "QuillaryCore/Shows/ShowProvenance.hpp"

#include <nlohmann/json.hpp>

namespace quillary {
namespace {

std::string requiredString(const nlohmann::json& json, const char* key) {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string()) {
        throw ShowProvenanceDecodingError(std::string("A show's provenance record has no text \"") + key + "\"");
    }
    return found->get<std::string>();
}

// Slashes appear only inside JSON strings, where "\/" is a valid escape.
std::string escapingSlashes(const std::string& json) {
    std::string escaped;
    escaped.reserve(json.size());
    for (char c : json) {
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace

std::string ShowProvenance::metaKey(const std::string& slug) { return "provenance:" + slug; }

std::string ShowProvenance::jsonString() const {
    nlohmann::ordered_json json;
    json["platform"] = std::string(rawValue(platform));
    json["sourceURL"] = sourceURL;
    json["capturedAt"] = capturedAt;
    if (deferredUntil) json["deferredUntil"] = *deferredUntil;
    return escapingSlashes(json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

ShowProvenance ShowProvenance::fromJSONString(const std::string& text) {
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) throw ShowProvenanceDecodingError("A show's provenance record is not a JSON object");
    ShowProvenance provenance;
    const std::string platformText = requiredString(json, "platform");
    const auto platform = sourcePlatformFromRawValue(platformText);
    if (!platform) throw ShowProvenanceDecodingError("A show's provenance names an unknown platform: " + platformText);
    provenance.platform = *platform;
    provenance.sourceURL = requiredString(json, "sourceURL");
    provenance.capturedAt = requiredString(json, "capturedAt");
    const auto deferred = json.find("deferredUntil");
    if (deferred != json.end() && deferred->is_string()) provenance.deferredUntil = deferred->get<std::string>();
    return provenance;
}

std::string ShowProvenanceDecodingError::logDescription() const {
    return "dataCorrupted(\"" + std::string(what()) + "\")";
}

}  // namespace quillary
