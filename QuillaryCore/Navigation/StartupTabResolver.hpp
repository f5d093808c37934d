#pragma once

#include <optional>
#include <string>

// The tab the main window opens at launch.
namespace quillary::StartupTabResolver {

// The last used tab when asked to reopen it, else the chosen one; the
// fallback when that is empty. Not checked against the known tabs.
std::string resolve(bool openOnLastUsed, const std::optional<std::string>& lastUsed, const std::string& explicitTab,
                    const std::string& fallback);

}  // namespace quillary::StartupTabResolver
