#include "QuillaryCore/YouTube/YouTubeClassify.hpp"

#include <array>
#include <cmath>
#include <map>
#include <utility>

#include "Platform/Unicode/CaseMapping.hpp"

namespace quillary::YouTubeClassify {
namespace {

const std::map<std::string, std::string, std::less<>>& messages() {
    static const std::map<std::string, std::string, std::less<>> table = {
        {shortVideo, "YouTube Short."},
        {live, "Live/premiere \u2014 will retry once it finishes."},
        {membersOnly, "Members-only video \u2014 can't be downloaded."},
        {ageRestricted, "Age-restricted \u2014 needs sign-in, can't be downloaded."},
        {regionLocked, "Blocked in this region."},
    };
    return table;
}

constexpr std::array<std::pair<const char*, const char*>, 16> kErrorPhrases = {{
    {"join this channel to get access", membersOnly},
    {"members-only", membersOnly},
    {"members only", membersOnly},
    {"sign in to confirm your age", ageRestricted},
    {"confirm your age", ageRestricted},
    {"age-restricted", ageRestricted},
    {"inappropriate for some users", ageRestricted},
    {"not made this video available in your country", regionLocked},
    {"not available in your country", regionLocked},
    {"in your country", regionLocked},
    {"geo restrict", regionLocked},
    {"this live event will begin", live},
    {"live event will begin", live},
    {"premiere will begin", live},
    {"premieres in", live},
    {"is live and", live},
}};

bool isTruthy(const YtDlpJSON::Object& meta, const std::string& key) {
    auto found = meta.find(key);
    if (found == meta.end()) return false;
    const JSONValue& value = found->second;
    switch (value.kind()) {
        case JSONValue::Kind::string: return !value.asString().empty();
        case JSONValue::Kind::number: return value.asNumber() != 0;
        case JSONValue::Kind::boolean: return value.asBool();
        case JSONValue::Kind::array: return !value.asArray().empty();
        case JSONValue::Kind::object: return !value.asObject().empty();
        case JSONValue::Kind::null: return false;
    }
    return false;
}

Classification named(const char* category) { return Classification{category, message(category)}; }

bool textIs(const YtDlpJSON::Object& meta, const std::string& key, std::string_view expected) {
    const std::string* value = YtDlpJSON::text(meta, key);
    return value && *value == expected;
}

}  // namespace

std::string message(std::string_view category) {
    auto found = messages().find(category);
    return found == messages().end() ? "" : found->second;
}

Classification classify(const YtDlpJSON::Object& meta) {
    const std::string* liveStatus = YtDlpJSON::text(meta, "live_status");
    bool isLiveStatus = liveStatus && (*liveStatus == "is_live" || *liveStatus == "is_upcoming" ||
                                       *liveStatus == "post_live");
    if (isLiveStatus || isTruthy(meta, "is_live")) return named(live);
    const std::string* address = YtDlpJSON::text(meta, "url");
    if (!address) address = YtDlpJSON::text(meta, "webpage_url");
    if (address && address->find("/shorts/") != std::string::npos) return named(shortVideo);
    if (auto duration = YtDlpJSON::number(meta, "duration"); duration && *duration <= 60) return named(shortVideo);
    if (textIs(meta, "availability", "subscriber_only")) return named(membersOnly);
    auto ageLimit = YtDlpJSON::number(meta, "age_limit");
    if (textIs(meta, "availability", "needs_auth") || (ageLimit && std::trunc(*ageLimit) > 17)) {
        return named(ageRestricted);
    }
    return named(ok);
}

Classification classifyError(std::string_view errorText) {
    std::string lower = platform::unicode::lowercased(errorText);
    for (const auto& [phrase, category] : kErrorPhrases) {
        if (lower.find(phrase) != std::string::npos) return named(category);
    }
    return named(ok);
}

}  // namespace quillary::YouTubeClassify
