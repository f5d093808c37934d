#pragma once

#include <map>
#include <set>
#include <string>

// Maps tab names stored by earlier versions onto today's tabs.
namespace quillary::StartupTabMigration {

// Former name → today's name.
const std::map<std::string, std::string>& renames();

// `rawTab` when known; else its rename when that is known (logged); else
// the fallback (logged as a warning). Writes nothing back to the settings.
std::string migrate(const std::string& rawTab, const std::set<std::string>& knownTabs, const std::string& fallback);

}  // namespace quillary::StartupTabMigration
