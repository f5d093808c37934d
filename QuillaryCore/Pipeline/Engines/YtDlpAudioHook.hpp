#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/Ingest/MediaURLResolver.hpp"
#include "QuillaryCore/Pipeline/Engines/URLSessionDownloader.hpp"
#include "QuillaryCore/Tools/BinaryManager.hpp"
#include "QuillaryCore/Tools/Subprocess.hpp"

namespace quillary {

// The download path for episodes whose media address is a web page: yt-dlp
// extracts the audio as MP3 through ffmpeg into the show's media folder.
namespace YtDlpAudioHook {

inline constexpr double defaultTimeout = 1800;

// Called with the episode's guid and show slug and what yt-dlp's info file
// says about the page; runs on the hook's thread.
using MetadataCallback = std::function<void(const std::string& guid, const std::string& showSlug,
                                            const ResolvedMedia& media)>;

// Building the hook does no work. The hook throws PipelineError (permanent
// when yt-dlp or ffmpeg is missing, transient when the run fails) and
// passes SubprocessError and cancellation on unchanged.
YouTubeAudioHook make(std::filesystem::path mediaDir, BinaryManager binaryManager, Subprocess subprocess,
                      double timeoutSeconds, MetadataCallback onMetadata = {});

std::vector<std::string> buildAudioArgs(const std::filesystem::path& outTemplate,
                                        const std::optional<std::filesystem::path>& ffmpegDir, bool wantMeta,
                                        const std::string& urlString);

}  // namespace YtDlpAudioHook

}  // namespace quillary
