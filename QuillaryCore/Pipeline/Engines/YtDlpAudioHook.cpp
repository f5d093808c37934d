#include "QuillaryCore/Pipeline/Engines/YtDlpAudioHook.hpp"

#include "Platform/Files/FileIO.hpp"
#include "Platform/Unicode/UTF8.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Pipeline/PipelineError.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"
#include "QuillaryCore/Tools/HardenedArguments.hpp"

namespace quillary::YtDlpAudioHook {
namespace {

namespace fs = std::filesystem;

constexpr const char* kComponent = "YtDlpAudioHook";
constexpr std::size_t kStderrTail = 400;

std::string lastCharacters(const std::string& text, std::size_t count) {
    if (text.size() <= count) return text;
    std::size_t start = text.size() - count;
    // Start on a character boundary, not inside a UTF-8 sequence.
    while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
    return text.substr(start);
}

void reportMetadata(const fs::path& infoFile, const MediaDownloadRequest& episode, const MetadataCallback& onMetadata) {
    try {
        std::string json = platform::files::readFile(infoFile);
        if (platform::unicode::isValidUTF8(json)) {
            ResolvedMedia media = MediaURLResolver::parse(json);
            onMetadata(episode.guid, episode.showSlug, media);
            Log::info(kComponent, "yt-dlp metadata backfilled from download",
                      {{"guid", episode.guid}, {"title", media.title}});
        }
    } catch (const std::exception&) {
        // The info file is a bonus; the download stands without it.
    }
    std::error_code ignored;
    fs::remove(infoFile, ignored);
}

fs::path download(const fs::path& mediaDir, const BinaryManager& binaryManager, const Subprocess& subprocess,
                  double timeoutSeconds, const MetadataCallback& onMetadata, const std::string& url,
                  const MediaDownloadRequest& episode, std::stop_token stop) {
    auto ytDlp = binaryManager.resolvedPath(ManagedTool::ytDlp);
    if (!ytDlp) {
        throw PipelineError::permanent(
            "yt-dlp not installed \u2014 required to download this URL. Install it from the first-run setup.");
    }
    auto ffmpeg = binaryManager.resolvedPath(ManagedTool::ffmpeg);
    if (!ffmpeg) {
        throw PipelineError::permanent(
            "ffmpeg not found \u2014 required to extract audio. Reopen Setup in Quillary (Settings) to install it.");
    }
    const std::string stem = URLSessionDownloader::mediaStem(episode.guid);
    const fs::path folder = URLSessionDownloader::showFolder(mediaDir, episode.showSlug);
    const fs::path audio = folder / (stem + ".mp3");
    if (fs::exists(audio)) return audio;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw PipelineError::transient("Failed to create media directory: " + error.message());

    const bool wantMeta = static_cast<bool>(onMetadata) && episode.title.find("://") != std::string::npos;
    auto arguments = buildAudioArgs(folder / (stem + ".%(ext)s"), ffmpeg->parent_path(), wantMeta, url);
    Log::info(kComponent, "yt-dlp audio download starting",
              {{"guid", episode.guid}, {"url", URLSafety::loggableURL(url)}});
    SubprocessResult result = subprocess.run(*ytDlp, arguments, timeoutSeconds, std::nullopt, std::move(stop));
    if (result.exitCode != 0) {
        throw PipelineError::transient("yt-dlp exited " + std::to_string(result.exitCode) + " for " +
                                       URLSafety::loggableURL(url) + "\nstderr: " +
                                       lastCharacters(result.stderr, kStderrTail));
    }
    if (!fs::exists(audio)) {
        throw PipelineError::transient("yt-dlp reported success but " + stem + ".mp3 is missing");
    }
    if (wantMeta) reportMetadata(folder / (stem + ".info.json"), episode, onMetadata);
    Log::info(kComponent, "yt-dlp audio download finished", {{"guid", episode.guid}, {"path", audio.string()}});
    return audio;
}

}  // namespace

std::vector<std::string> buildAudioArgs(const fs::path& outTemplate, const std::optional<fs::path>& ffmpegDir,
                                        bool wantMeta, const std::string& urlString) {
    std::vector<std::string> arguments = YtDlp::hardenedBaseArgs;
    for (const char* argument : {"--continue", "--no-playlist", "--no-progress", "--extract-audio", "--audio-format",
                                 "mp3", "--audio-quality", "0", "-o"}) {
        arguments.emplace_back(argument);
    }
    arguments.push_back(outTemplate.string());
    if (ffmpegDir) {
        arguments.emplace_back("--ffmpeg-location");
        arguments.push_back(ffmpegDir->string());
    }
    if (wantMeta) arguments.emplace_back("--write-info-json");
    arguments.emplace_back("--");
    arguments.push_back(urlString);
    return arguments;
}

YouTubeAudioHook make(fs::path mediaDir, BinaryManager binaryManager, Subprocess subprocess, double timeoutSeconds,
                      MetadataCallback onMetadata) {
    return [=](const std::string& url, const MediaDownloadRequest& episode, std::stop_token stop) {
        return download(mediaDir, binaryManager, subprocess, timeoutSeconds, onMetadata, url, episode,
                        std::move(stop));
    };
}

}  // namespace quillary::YtDlpAudioHook
