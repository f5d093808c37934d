#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "QuillaryCore/Shows/OrphanedShows.hpp"

namespace quillary::ui {

class AppNotificationCenter;

// Where the Status screen's Tools and Storage cards lead: the first-run
// wizard while a required tool is missing, else the matching settings
// card. They hold no reference to the window; everything goes through
// notifications. Main thread.
namespace StatusHubRoutes {

// Answers, on the main thread, whether a required tool is missing. The
// check looks at files, so the caller runs `requiredToolMissing` on a worker.
using ToolsCheck = std::function<void(std::function<void(bool missing)>)>;

// Blocks: looks for the required tools in the tool folder of the data folder.
bool requiredToolMissing();

void openTools(AppNotificationCenter& center, const ToolsCheck& toolsMissing);
void openStorage(AppNotificationCenter& center);
// The tab request now, the section request on the next turn, once the
// settings screen exists.
void openSettingsSection(AppNotificationCenter& center, const char* intent, const char* anchor);

// The orphaned shows' slugs without repeats.
std::set<std::string> orphanedSlugs(const std::vector<OrphanedShow>& shows);

}  // namespace StatusHubRoutes
}  // namespace quillary::ui
