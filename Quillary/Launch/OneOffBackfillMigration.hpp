#pragma once

#include <filesystem>
#include <string>

#include "QuillaryCore/Models/Show.hpp"

// Upgrades followed shows that an older version stored with source "local"
// to the one-off model.
namespace quillary::app::OneOffBackfillMigration {

// The number of entries upgraded; 0 when nothing was saved. Never throws.
int run(const std::filesystem::path& watchlistURL);
// "youtube", "instagram" or "other", from the show's slug, title and feed.
std::string derivedSource(const Show& show);

}  // namespace quillary::app::OneOffBackfillMigration
