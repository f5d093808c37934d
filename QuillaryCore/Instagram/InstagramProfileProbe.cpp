#include "QuillaryCore/Instagram/InstagramProfileProbe.hpp"

#include <initializer_list>

#include "Platform/Unicode/CaseMapping.hpp"

namespace quillary {
namespace {

bool containsAny(const std::string& text, std::initializer_list<const char*> needles) {
    for (const char* needle : needles) {
        if (text.find(needle) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

InstagramProbeResult InstagramProfileProbe::classify(const std::string& handle, const ReelpullClient* client,
                                                     std::stop_token stop) {
    if (!client) return InstagramProbeResult::indeterminate;
    try {
        bool listed = !client->enumerate(handle, std::move(stop)).empty();
        return listed ? InstagramProbeResult::exists : InstagramProbeResult::indeterminate;
    } catch (const ReelpullClientError& error) {
        if (error.kind() == ReelpullClientError::Kind::subprocessFailed) return classifyStderr(error.detail());
        return InstagramProbeResult::indeterminate;
    } catch (...) {
        // A probe only advises; whatever else went wrong says nothing certain.
        return InstagramProbeResult::indeterminate;
    }
}

InstagramProbeResult InstagramProfileProbe::classifyStderr(std::string_view stderrText) {
    std::string text = platform::unicode::lowercased(stderrText);
    if (containsAny(text, {"login", "401", "429", "rate limit", "ratelimit", "challenge", "checkpoint",
                           "unauthorized"})) {
        return InstagramProbeResult::indeterminate;
    }
    if (containsAny(text, {"not found", "does not exist", "no such user", "404"})) return InstagramProbeResult::gone;
    return InstagramProbeResult::indeterminate;
}

}  // namespace quillary
