#include "QuillaryCore/Tools/ToolPins.hpp"

#include "Platform/System/MachineInfo.hpp"

namespace quillary {
namespace {

constexpr const char* kReleaseHost = "https://github.com";
constexpr const char* kStaticFfmpegProject = "/eugeneware/ffmpeg-static";

}  // namespace

ToolPins ToolPins::shipped() {
    ToolPins pins;
    const std::string ffmpegBase = std::string(kReleaseHost) + kStaticFfmpegProject + "/releases/download/b6.1.1/";
    pins.pin(ManagedTool::ytDlp, "any",
             {"2026.07.04", std::string(kReleaseHost) + "/yt-dlp/yt-dlp/releases/download/2026.07.04/yt-dlp_linux",
              std::nullopt});
    pins.pin(ManagedTool::ffmpeg, "arm64", {"b6.1.1", ffmpegBase + "ffmpeg-linux-arm64", std::nullopt});
    pins.pin(ManagedTool::ffmpeg, "x86_64", {"b6.1.1", ffmpegBase + "ffmpeg-linux-x64", std::nullopt});
    pins.pin(ManagedTool::ffprobe, "arm64", {"b6.1.1", ffmpegBase + "ffprobe-linux-arm64", std::nullopt});
    return pins;
}

void ToolPins::pin(ManagedTool tool, const std::string& architecture, PinnedRelease release) {
    releases_[{tool, architecture}] = std::move(release);
}

std::optional<PinnedRelease> ToolPins::lookup(ManagedTool tool, const std::string& architecture) const {
    if (auto found = releases_.find({tool, architecture}); found != releases_.end()) return found->second;
    if (auto any = releases_.find({tool, "any"}); any != releases_.end()) return any->second;
    return std::nullopt;
}

std::string machineArchitectureKey() {
    std::string machine = platform::system::machineName();
    return machine.rfind("arm64", 0) == 0 || machine.rfind("aarch64", 0) == 0 ? "arm64" : "x86_64";
}

}  // namespace quillary
