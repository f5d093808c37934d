#pragma once

#include <array>
#include <string>

namespace quillary {

enum class ManagedTool { ytDlp, reelpull, ffmpeg, ffprobe };

inline constexpr std::array<ManagedTool, 4> allManagedTools = {ManagedTool::ytDlp, ManagedTool::reelpull,
                                                               ManagedTool::ffmpeg, ManagedTool::ffprobe};

// The file and folder name: "yt-dlp", "reelpull", "ffmpeg", "ffprobe".
std::string rawValue(ManagedTool tool);
// "--version" for yt-dlp and reelpull, "-version" for ffmpeg and ffprobe.
std::string versionArgument(ManagedTool tool);

}  // namespace quillary
