#include "QuillaryCore/Tools/ManagedTool.hpp"

namespace quillary {

std::string rawValue(ManagedTool tool) {
    switch (tool) {
        case ManagedTool::ytDlp: return "yt-dlp";
        case ManagedTool::reelpull: return "reelpull";
        case ManagedTool::ffmpeg: return "ffmpeg";
        case ManagedTool::ffprobe: return "ffprobe";
    }
    return "yt-dlp";
}

std::string versionArgument(ManagedTool tool) {
    return tool == ManagedTool::ffmpeg || tool == ManagedTool::ffprobe ? "-version" : "--version";
}

}  // namespace quillary
