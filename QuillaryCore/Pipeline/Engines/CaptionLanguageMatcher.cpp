#include "QuillaryCore/Pipeline/Engines/CaptionLanguageMatcher.hpp"

#include <algorithm>

#include "Platform/Unicode/CaseMapping.hpp"

namespace quillary::CaptionLanguageMatcher {
namespace {

using Tracks = std::vector<CaptionTrack>;

std::optional<CaptionTrack> preferManual(const Tracks& tracks) {
    auto manual = std::find_if(tracks.begin(), tracks.end(), [](const CaptionTrack& t) { return !t.isAuto; });
    if (manual != tracks.end()) return *manual;
    if (tracks.empty()) return std::nullopt;
    return tracks.front();
}

std::string baseLanguage(const std::string& code) {
    size_t begin = code.find_first_not_of('-');
    if (begin == std::string::npos) return platform::unicode::lowercased(code);
    size_t end = code.find('-', begin);
    return platform::unicode::lowercased(code.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
}

bool equalIgnoringCase(const std::string& a, const std::string& b) {
    return platform::unicode::lowercased(a) == platform::unicode::lowercased(b);
}

std::optional<CaptionTrack> match(const std::optional<std::string>& query, const Tracks& tracks) {
    if (!query || query->empty()) return std::nullopt;
    Tracks exact;
    std::copy_if(tracks.begin(), tracks.end(), std::back_inserter(exact),
                 [&](const CaptionTrack& t) { return equalIgnoringCase(t.languageCode, *query); });
    if (!exact.empty()) return preferManual(exact);
    const std::string base = baseLanguage(*query);
    Tracks sameBase;
    std::copy_if(tracks.begin(), tracks.end(), std::back_inserter(sameBase),
                 [&](const CaptionTrack& t) { return baseLanguage(t.languageCode) == base; });
    return preferManual(sameBase);
}

}  // namespace

std::optional<CaptionTrack> selectTrack(const Tracks& tracks, const std::optional<std::string>& desiredLanguage,
                                        const std::optional<std::string>& originalLanguage) {
    if (auto track = match(desiredLanguage, tracks)) return track;
    if (!desiredLanguage) {
        if (auto track = match(originalLanguage, tracks)) return track;
    }
    auto original = std::find_if(tracks.begin(), tracks.end(), [](const CaptionTrack& t) {
        return platform::unicode::lowercased(t.languageCode).ends_with("-orig");
    });
    if (original != tracks.end()) return *original;
    if (auto track = match(std::string("en"), tracks)) return track;
    if (auto track = match(std::string("de"), tracks)) return track;
    return preferManual(tracks);
}

}  // namespace quillary::CaptionLanguageMatcher
