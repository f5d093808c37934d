#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuillaryUI/Components/AvatarPalette.hpp"

// The demo shows and episodes the sample models of the screens are filled
// from, so previews, galleries and snapshots look populated without the
// user's library. Data only, built into the program; it never reaches disk.
namespace quillary::ui::SampleCatalog {

enum class Category { business, psychology, sport };

std::string_view rawValue(Category category);
// Exact matches of "Business", "Psychology" and "Sport" only.
std::optional<Category> categoryFromRawValue(std::string_view text);

struct DemoEpisode {
    // "demo-", the show's key, "-" and its number, the newest being 001.
    std::string guid;
    std::string title;
    // Year-month-day.
    std::string pubDate;
    // A stored status text: "done", "transcribing", "pending" or "failed".
    std::string status;
    std::optional<std::int64_t> durationSec;
    // Only on done episodes.
    std::optional<std::int64_t> wordCount;
    std::optional<std::string> detectedLanguage;
    // Only on failed episodes.
    std::optional<std::string> errorText;
};

struct DemoShow {
    // The title in lower case, its words joined by hyphens.
    std::string slug;
    std::string title;
    Category category;
    AvatarColors avatarColors;
    // Newest first.
    std::vector<DemoEpisode> episodes;
};

// One episode with its show; both refer into `shows()`, which lives as long
// as the program.
struct Entry {
    const DemoShow& show;
    const DemoEpisode& episode;
};

// The nine demo shows, built once on first use.
const std::vector<DemoShow>& shows();
// Every episode of every show, show by show and newest first: 29 entries.
std::vector<Entry> allEpisodes();

}  // namespace quillary::ui::SampleCatalog
