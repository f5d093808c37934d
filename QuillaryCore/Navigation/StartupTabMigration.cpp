#include "QuillaryCore/Navigation/StartupTabMigration.hpp"

#include "QuillaryCore/Diagnostics/Log.hpp"

namespace quillary::StartupTabMigration {

const std::map<std::string, std::string>& renames() {
    static const std::map<std::string, std::string> table{
        {"Watchlist", "Keyword Watchlist"}, {"Podcasts", "Shows"},        {"YouTube", "Shows"},
        {"Instagram", "Shows"},             {"Local Ingest", "Add"},      {"YouTube Explorer", "Add"},
        {"Creators", "Shows"},
    };
    return table;
}

std::string migrate(const std::string& rawTab, const std::set<std::string>& knownTabs, const std::string& fallback) {
    if (knownTabs.contains(rawTab)) return rawTab;
    auto rename = renames().find(rawTab);
    if (rename != renames().end() && knownTabs.contains(rename->second)) {
        Log::info("Navigation", "Startup tab migrated", {{"from", rawTab}, {"to", rename->second}});
        return rename->second;
    }
    Log::warn("Navigation", "Startup tab unknown — falling back", {{"raw", rawTab}, {"fallback", fallback}});
    return fallback;
}

}  // namespace quillary::StartupTabMigration
