#include "QuillaryUI/Components/SourceKind.hpp"

#include <array>
#include <cctype>
#include <string>

#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {
namespace {

struct KindRow {
    SourceKind kind;
    std::string_view raw;
    std::string_view label;
    std::string_view symbol;
};

constexpr std::array<KindRow, 4> rows{{
    {SourceKind::podcast, "podcast", "RSS", "dot.radiowaves.up.forward"},
    {SourceKind::youtube, "youtube", "YouTube", "play.rectangle.fill"},
    {SourceKind::instagram, "instagram", "Instagram", "camera"},
    {SourceKind::other, "other", "Other", "link"},
}};

std::string lowercased(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}  // namespace

std::optional<SourceKind> sourceKindFromRawValue(std::string_view text) {
    for (const KindRow& row : rows) {
        if (row.raw == text) return row.kind;
    }
    return std::nullopt;
}

SourceKind sourceKindFromRawString(std::string_view text) {
    const std::string lower = lowercased(text);
    if (lower == "youtube" || lower == "yt") return SourceKind::youtube;
    if (lower == "instagram" || lower == "ig") return SourceKind::instagram;
    if (lower == "podcast" || lower == "ytdlp" || lower == "rss") return SourceKind::podcast;
    return SourceKind::other;
}

std::string_view rawValue(SourceKind kind) { return rows[size_t(kind)].raw; }
std::string_view labelKey(SourceKind kind) { return rows[size_t(kind)].label; }
std::string_view symbolName(SourceKind kind) { return rows[size_t(kind)].symbol; }

SourceColors sourceColors(SourceKind kind) {
    // YouTube's own red, the same in both appearances.
    static const DynamicColor youtubeText = Zezud::dynamic("rgba(186.15,66.3,51,1.0)", "rgba(186.15,66.3,51,1.0)");
    static const DynamicColor youtubeFill = Zezud::dynamic("rgba(224.4,89.25,73.95,0.14)", "rgba(224.4,89.25,73.95,0.14)");
    switch (kind) {
    case SourceKind::podcast: return {Zezud::tagRSSFG(), Zezud::tagRSSBG()};
    case SourceKind::youtube: return {youtubeText, youtubeFill};
    case SourceKind::instagram:
    case SourceKind::other: break;
    }
    return {Zezud::pillIdleFG(), Zezud::pillIdleBG()};
}

}  // namespace quillary::ui
