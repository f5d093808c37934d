#pragma once

#include <string>
#include <vector>

namespace quillary {

// The arguments every yt-dlp and reelpull command line starts with: neither
// tool reads configuration files, and yt-dlp searches no plug-in folders.
namespace YtDlp {
inline const std::vector<std::string> hardenedBaseArgs = {"--ignore-config", "--no-plugin-dirs"};
// The first release that knows "--no-plugin-dirs"; older ones reject it.
inline constexpr const char* minimumVersionForHardenedArgs = "2025.02.19";
}  // namespace YtDlp

namespace Reelpull {
inline const std::vector<std::string> hardenedBaseArgs = {"--ignore-config"};
}  // namespace Reelpull

}  // namespace quillary
