#pragma once

#include <optional>
#include <string_view>

#include "QuillaryUI/Theme/DynamicColor.hpp"

namespace quillary::ui {

// The four platforms the interface groups, filters and labels shows by.
enum class SourceKind { podcast, youtube, instagram, other };

// The kind whose raw value equals `text` exactly, or none: no aliases.
std::optional<SourceKind> sourceKindFromRawValue(std::string_view text);
// Any source text, compared whole and without case with the known words
// ("yt", "ig", "ytdlp", "rss", "web" …); anything else is `other`.
SourceKind sourceKindFromRawString(std::string_view text);
std::string_view rawValue(SourceKind kind);
std::string_view labelKey(SourceKind kind);
std::string_view symbolName(SourceKind kind);

struct SourceColors {
    DynamicColor foreground;  // text and symbol
    DynamicColor background;
};
SourceColors sourceColors(SourceKind kind);

}  // namespace quillary::ui
