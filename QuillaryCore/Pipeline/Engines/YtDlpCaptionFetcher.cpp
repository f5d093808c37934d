#include "QuillaryCore/Pipeline/Engines/YtDlpCaptionFetcher.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "Platform/Files/FileIO.hpp"
#include "Platform/Identifiers/UUID.hpp"
#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/UTF8.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"
#include "QuillaryCore/Tools/HardenedArguments.hpp"
#include "QuillaryCore/YouTube/YtDlpJSON.hpp"

namespace quillary {
namespace {

namespace fs = std::filesystem;
using YtDlpJSON::Object;

std::string trimmed(std::string_view text) { return platform::unicode::trimmingWhitespaceAndNewlines(text); }

std::optional<std::string> presentText(const Object& object, const std::string& key) {
    const std::string* value = YtDlpJSON::text(object, key);
    if (!value || value->empty() || *value == "NA") return std::nullopt;
    return *value;
}

std::optional<double> aspectRatio(const Object& object) {
    if (auto ratio = YtDlpJSON::numeric(object, "aspect_ratio")) return ratio;
    auto width = YtDlpJSON::numeric(object, "width");
    auto height = YtDlpJSON::numeric(object, "height");
    if (width && height && *height > 0) return *width / *height;
    return std::nullopt;
}

CaptionTrack trackFor(const std::string& language, const JSONValue& formats, bool isAuto) {
    CaptionTrack track{language, language, isAuto, std::nullopt};
    if (formats.kind() != JSONValue::Kind::array) return track;
    const auto& list = formats.asArray();
    if (!list.empty() && list.front().kind() == JSONValue::Kind::object) {
        if (const std::string* name = YtDlpJSON::text(list.front().asObject(), "name")) track.displayName = *name;
    }
    for (const auto& format : list) {
        if (format.kind() != JSONValue::Kind::object) continue;
        const std::string* ext = YtDlpJSON::text(format.asObject(), "ext");
        const std::string* url = YtDlpJSON::text(format.asObject(), "url");
        if (ext && *ext == "vtt" && url) {
            track.url = *url;
            break;
        }
    }
    return track;
}

void appendTracks(std::vector<CaptionTrack>& tracks, const Object& object, const std::string& key, bool isAuto) {
    const Object* languages = YtDlpJSON::object(object, key);
    if (!languages) return;
    for (const auto& [language, formats] : *languages) tracks.push_back(trackFor(language, formats, isAuto));
}

// A folder only this user can enter, under an unpredictable name.
std::optional<fs::path> makeCaptionFolder() {
    std::error_code error;
    fs::path folder = fs::temp_directory_path(error) / ("quillary-caps-" + platform::identifiers::newUUIDString());
    if (error || ::mkdir(folder.c_str(), 0700) != 0) return std::nullopt;
    return folder;
}

void removeFolder(const fs::path& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

std::optional<std::string> readCaptionFile(const fs::path& folder) {
    std::error_code error;
    for (const auto& item : fs::directory_iterator(folder, error)) {
        if (platform::unicode::lowercased(item.path().extension().string()) != ".vtt") continue;
        try {
            std::string text = platform::files::readFile(item.path());
            if (!platform::unicode::isValidUTF8(text) || trimmed(text).empty()) return std::nullopt;
            return text;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::vector<std::string> captionArguments(const fs::path& folder, const std::string& languages, bool autoCaptions) {
    return {"--skip-download", "--no-playlist", "--no-progress", "--sub-format", "vtt/best", "--convert-subs", "vtt",
            "--sub-langs",     languages,       "-o",            (folder / "cap.%(ext)s").string(),
            autoCaptions ? "--write-auto-subs" : "--write-subs"};
}

}  // namespace

YtDlpCaptionFetcher::YtDlpCaptionFetcher(BinaryManager binaryManager, Subprocess subprocess,
                                         std::shared_ptr<const AddressPolicy> policy)
    : binaryManager_(std::move(binaryManager)), subprocess_(std::move(subprocess)), policy_(std::move(policy)) {}

std::optional<std::string> YtDlpCaptionFetcher::checkedURL(const std::string& videoURL,
                                                           const char* refusalMessage) const {
    if (videoURL.empty() || !binaryManager_.resolvedPath(ManagedTool::ytDlp)) return std::nullopt;
    try {
        return URLSafety::safeURL(videoURL, false, *policy_);
    } catch (const URLSafetyError&) {
        Log::warn("Pipeline", refusalMessage, {{"url", URLSafety::loggableURL(videoURL)}});
        return std::nullopt;
    }
}

std::optional<SubprocessResult> YtDlpCaptionFetcher::runYtDlp(std::vector<std::string> arguments,
                                                              const std::string& url, double timeoutSeconds,
                                                              std::stop_token stop) const {
    auto executable = binaryManager_.resolvedPath(ManagedTool::ytDlp);
    if (!executable) return std::nullopt;
    std::vector<std::string> all = YtDlp::hardenedBaseArgs;
    all.insert(all.end(), arguments.begin(), arguments.end());
    all.push_back("--");
    all.push_back(url);
    try {
        return subprocess_.run(*executable, all, timeoutSeconds, std::nullopt, std::move(stop));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

CaptionManifest YtDlpCaptionFetcher::listManifest(const std::string& videoURL, double timeoutSeconds,
                                                  std::stop_token stop) const {
    auto url = checkedURL(videoURL, "YtDlpCaptionFetcher.listManifest: rejected unsafe URL");
    if (!url) return {};
    const std::string logged = URLSafety::loggableURL(*url);
    Log::debug("Captions", "yt-dlp manifest+meta probe", {{"url", logged}});
    auto result = runYtDlp({"--skip-download", "--no-playlist", "--no-warnings", "--dump-json"}, *url,
                           timeoutSeconds, std::move(stop));
    if (!result || result->exitCode != 0) {
        Log::warn("Captions", "YtDlpCaptionFetcher.listManifest: probe failed or timed out", {{"url", logged}});
        return {};
    }
    CaptionManifest manifest;
    for (const std::string& line : YtDlpJSON::lines(result->stdout)) {
        if (line.empty()) continue;
        manifest = parseManifestLine(line);
        break;
    }
    Log::debug("Captions", "yt-dlp manifest+meta parsed",
               {{"url", logged},
                {"tracks", std::to_string(manifest.tracks.size())},
                {"hasMeta", manifest.meta ? "true" : "false"}});
    return manifest;
}

std::vector<CaptionTrack> YtDlpCaptionFetcher::listTracks(const std::string& videoURL, double timeoutSeconds,
                                                          std::stop_token stop) const {
    return listManifest(videoURL, timeoutSeconds, std::move(stop)).tracks;
}

CaptionManifest YtDlpCaptionFetcher::parseManifestLine(std::string_view line) {
    auto object = YtDlpJSON::parseObject(line);
    if (!object) return {};
    CaptionManifest manifest;
    const std::string* id = YtDlpJSON::text(*object, "id");
    if (id && !id->empty()) {
        YouTubeVideoMeta meta;
        meta.videoID = *id;
        const std::string* title = YtDlpJSON::text(*object, "title");
        meta.title = title ? *title : "";
        meta.channelID = presentText(*object, "channel_id");
        meta.channelHandle = presentText(*object, "uploader_id");
        meta.channelName = presentText(*object, "channel");
        meta.language = presentText(*object, "language");
        meta.aspectRatio = aspectRatio(*object);
        manifest.meta = std::move(meta);
    }
    appendTracks(manifest.tracks, *object, "subtitles", false);
    appendTracks(manifest.tracks, *object, "automatic_captions", true);
    return manifest;
}

std::optional<std::string> YtDlpCaptionFetcher::fetchTrackViaHTTP(const CaptionTrack& track,
                                                                  const RedirectValidatingSession& session,
                                                                  double timeoutSeconds, std::stop_token stop) {
    if (!track.url || track.url->empty()) return std::nullopt;
    std::string url;
    try {
        url = URLSafety::safeURL(*track.url, false, session.policy());
    } catch (const URLSafetyError&) {
        Log::warn("Pipeline", "YtDlpCaptionFetcher.fetchTrackViaHTTP: rejected unsafe URL",
                  {{"url", URLSafety::loggableURL(*track.url)}});
        return std::nullopt;
    }
    std::string body;
    try {
        body = URLSafety::boundedData(url, maxCaptionBytes, timeoutSeconds, std::nullopt, session, std::move(stop));
    } catch (const std::exception& error) {
        Log::warn("Captions", "YtDlpCaptionFetcher.fetchTrackViaHTTP: request failed",
                  {{"language", track.languageCode}, {"error", LogRedaction::errorLogText(error)}});
        return std::nullopt;
    }
    if (platform::unicode::isValidUTF8(body) && trimmed(body).starts_with("WEBVTT")) return body;
    Log::warn("Captions", "YtDlpCaptionFetcher.fetchTrackViaHTTP: response was not WebVTT",
              {{"language", track.languageCode}});
    return std::nullopt;
}

std::optional<std::string> YtDlpCaptionFetcher::downloadCaptions(const std::string& url, const std::string& languages,
                                                                 bool autoCaptions, double timeoutSeconds,
                                                                 std::stop_token stop) const {
    auto folder = makeCaptionFolder();
    if (!folder) return std::nullopt;
    std::optional<std::string> text;
    auto result = runYtDlp(captionArguments(*folder, languages, autoCaptions), url, timeoutSeconds, std::move(stop));
    if (result && result->exitCode == 0) text = readCaptionFile(*folder);
    removeFolder(*folder);
    return text;
}

std::optional<std::string> YtDlpCaptionFetcher::fetchTrack(const std::string& videoURL, const CaptionTrack& track,
                                                           double timeoutSeconds, std::stop_token stop) const {
    auto url = checkedURL(videoURL, "YtDlpCaptionFetcher.fetchTrack: rejected unsafe URL");
    if (!url) return std::nullopt;
    Log::debug("Captions", "yt-dlp caption track fetch",
               {{"auto", track.isAuto ? "true" : "false"}, {"language", track.languageCode}});
    auto text = downloadCaptions(*url, track.languageCode, track.isAuto, timeoutSeconds, std::move(stop));
    if (!text) {
        Log::warn("Captions", "YtDlpCaptionFetcher.fetchTrack: yt-dlp failed, timed out, or produced no VTT",
                  {{"language", track.languageCode}});
    }
    return text;
}

std::optional<std::string> YtDlpCaptionFetcher::probeLanguage(const std::string& url, std::stop_token stop) const {
    auto result = runYtDlp({"--skip-download", "--no-playlist", "--print", "%(language)s"}, url,
                           languageProbeTimeoutSeconds, std::move(stop));
    if (!result || result->exitCode != 0) return std::nullopt;
    std::string language = trimmed(result->stdout);
    if (language.empty() || language == "NA") return std::nullopt;
    return language;
}

std::optional<std::string> YtDlpCaptionFetcher::fetch(const std::string& videoURL, bool autoCaptions,
                                                      const std::optional<std::string>& langHint,
                                                      double timeoutSeconds, std::stop_token stop) const {
    auto url = checkedURL(videoURL, "YtDlpCaptionFetcher: rejected unsafe URL");
    if (!url) return std::nullopt;
    std::string languages = langHint.value_or("");
    if (languages.empty()) languages = probeLanguage(*url, stop).value_or("");
    if (languages.empty()) languages = "en,de";
    Log::debug("Captions", "yt-dlp caption fetch", {{"auto", autoCaptions ? "true" : "false"}, {"langs", languages}});
    return downloadCaptions(*url, languages, autoCaptions, timeoutSeconds, std::move(stop));
}

}  // namespace quillary
