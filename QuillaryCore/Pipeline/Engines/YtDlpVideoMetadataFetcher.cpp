#include "QuillaryCore/Pipeline/Engines/YtDlpVideoMetadataFetcher.hpp"

#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"
#include "QuillaryCore/Text/StringPieces.hpp"
#include "QuillaryCore/Tools/HardenedArguments.hpp"

namespace quillary {
namespace {

std::optional<std::string> field(const std::vector<std::string>& fields, std::size_t index) {
    if (index >= fields.size() || fields[index].empty() || fields[index] == "NA") return std::nullopt;
    return fields[index];
}

}  // namespace

YtDlpVideoMetadataFetcher::YtDlpVideoMetadataFetcher(BinaryManager binaryManager, Subprocess subprocess,
                                                     std::shared_ptr<const AddressPolicy> policy)
    : binaryManager_(std::move(binaryManager)), subprocess_(std::move(subprocess)), policy_(std::move(policy)) {}

std::optional<YouTubeVideoMeta> YtDlpVideoMetadataFetcher::fetchMeta(const std::string& videoURL,
                                                                     std::stop_token stop) const {
    if (videoURL.empty()) return std::nullopt;
    auto executable = binaryManager_.resolvedPath(ManagedTool::ytDlp);
    if (!executable) return std::nullopt;
    std::string safe;
    try {
        safe = URLSafety::safeURL(videoURL, false, *policy_);
    } catch (const URLSafetyError&) {
        Log::warn("Pipeline", "YtDlpVideoMetadataFetcher: rejected unsafe URL",
                  {{"url", URLSafety::loggableURL(videoURL)}});
        return std::nullopt;
    }
    Log::debug("Captions", "yt-dlp video metadata fetch", {{"url", URLSafety::loggableURL(safe)}});
    std::vector<std::string> arguments = YtDlp::hardenedBaseArgs;
    for (const char* argument : {"--skip-download", "--no-playlist", "--print", printTemplate, "--"}) {
        arguments.emplace_back(argument);
    }
    arguments.push_back(safe);
    SubprocessResult result;
    try {
        result = subprocess_.run(*executable, arguments, timeoutSeconds, std::nullopt, std::move(stop));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (result.exitCode != 0) return std::nullopt;
    std::string line = result.stdout;
    for (const std::string& candidate : StringPieces::split(result.stdout, "\n")) {
        if (!candidate.empty()) {
            line = candidate;
            break;
        }
    }
    return parseMetaLine(line);
}

std::optional<YouTubeVideoMeta> YtDlpVideoMetadataFetcher::parseMetaLine(std::string_view line) {
    std::vector<std::string> fields =
        StringPieces::split(platform::unicode::trimmingWhitespaceAndNewlines(line), "|");
    if (fields.size() < 4) return std::nullopt;
    YouTubeVideoMeta meta;
    meta.videoID = fields[0];
    meta.title = fields[1];
    meta.channelID = field(fields, 2);
    meta.channelHandle = field(fields, 3);
    meta.language = field(fields, 4);
    meta.channelName = field(fields, 5);
    return meta;
}

}  // namespace quillary
