#include "Quillary/Launch/OneOffBackfillMigration.hpp"

#include "Platform/Unicode/CaseMapping.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Models/ShowSourceKind.hpp"
#include "QuillaryCore/Shows/SourcePlatform.hpp"
#include "QuillaryCore/State/Watchlist.hpp"

namespace quillary::app::OneOffBackfillMigration {

std::string derivedSource(const Show& show) {
    const std::string text = platform::unicode::lowercased(show.slug + " " + show.title + " " + show.rss);
    SourcePlatform platform = SourcePlatform::other;
    if (text.find("youtube") != std::string::npos || text.find("youtu.be") != std::string::npos) {
        platform = SourcePlatform::youtube;
    } else if (text.find("instagram") != std::string::npos) {
        platform = SourcePlatform::instagram;
    }
    return std::string(rawValue(platform));
}

int run(const std::filesystem::path& watchlistURL) {
    Watchlist watchlist;
    try {
        watchlist = Watchlist::load(watchlistURL);
    } catch (const std::exception&) {
        return 0;
    }
    int count = 0;
    for (Show& show : watchlist.shows) {
        if (show.sourceKind() != ShowSourceKind::local) continue;
        show.source = derivedSource(show);
        show.oneOff = true;
        ++count;
    }
    if (count == 0) return 0;
    try {
        watchlist.saveAtomic(watchlistURL, false);
    } catch (const std::exception& error) {
        Log::warn("Migration", "OneOffBackfillMigration: failed to save watchlist after backfill",
                  {{"error", LogRedaction::errorLogText(error)}});
        return 0;
    }
    Log::info("Migration", "OneOffBackfillMigration: upgraded " + std::to_string(count) +
                               " legacy one-off(s) to the persisted one-off model");
    return count;
}

}  // namespace quillary::app::OneOffBackfillMigration
