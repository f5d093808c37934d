#pragma once

#include <string>
#include <string_view>

// The texts stored in `episodes.error_category`. The failed-items and incident
// screens choose their explanation by them, so they are never reworded.
namespace quillary::ErrorCategory {

inline constexpr std::string_view network = "network";
inline constexpr std::string_view download = "download";
inline constexpr std::string_view notFound = "not_found";
inline constexpr std::string_view tooLarge = "too_large";
inline constexpr std::string_view format = "format";
inline constexpr std::string_view whisper = "whisper";
inline constexpr std::string_view disk = "disk";
inline constexpr std::string_view unknown = "unknown";
inline constexpr std::string_view ocr = "ocr";
inline constexpr std::string_view crash = "crash";

// The message decides first (lower-cased: disk, then not-found, then
// too-large phrases), else the failing step's name, compared with case.
std::string classify(std::string_view phase, std::string_view message);

}  // namespace quillary::ErrorCategory
