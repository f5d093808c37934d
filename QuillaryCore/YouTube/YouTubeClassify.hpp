#pragma once

#include <string>
#include <string_view>

#include "QuillaryCore/YouTube/YtDlpJSON.hpp"

// Names the videos that cannot, or not yet, be transcribed from their audio,
// from yt-dlp's metadata or from a failed run's error text.
namespace quillary::YouTubeClassify {

inline constexpr const char* ok = "ok";
inline constexpr const char* shortVideo = "short";
inline constexpr const char* live = "live";
inline constexpr const char* membersOnly = "members_only";
inline constexpr const char* ageRestricted = "age_restricted";
inline constexpr const char* regionLocked = "region_locked";

struct Classification {
    std::string category;
    std::string message;  // empty for "ok"
    bool operator==(const Classification&) const = default;
};

Classification classify(const YtDlpJSON::Object& meta);
Classification classifyError(std::string_view errorText);
// The one-line message of a category; empty for "ok" and unknown ones.
std::string message(std::string_view category);

}  // namespace quillary::YouTubeClassify
