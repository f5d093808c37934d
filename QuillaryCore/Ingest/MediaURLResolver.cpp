#include "QuillaryCore/Ingest/MediaURLResolver.hpp"

#include <fmt/format.h>

#include "Platform/Unicode/Characters.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"
#include "QuillaryCore/Tools/HardenedArguments.hpp"
#include "QuillaryCore/YouTube/YtDlpJSON.hpp"

namespace quillary {
namespace {

constexpr const char* kComponent = "MediaURLResolver";

using YtDlpJSON::Object;

std::optional<std::string> firstText(const Object& object, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (const std::string* value = YtDlpJSON::text(object, key)) return *value;
    }
    return std::nullopt;
}

std::optional<ResolvedEntry> entryFrom(const Object& object) {
    ResolvedEntry entry;
    entry.id = firstText(object, {"id"}).value_or("");
    if (entry.id.empty()) return std::nullopt;
    entry.title = firstText(object, {"title"}).value_or(entry.id);
    entry.url = firstText(object, {"url", "webpage_url"}).value_or("");
    return entry;
}

bool allObjects(const JSONValue::Array& array) {
    for (const auto& element : array) {
        if (element.kind() != JSONValue::Kind::object) return false;
    }
    return true;
}

std::string thumbnailOf(const Object& object) {
    if (const std::string* thumbnail = YtDlpJSON::text(object, "thumbnail")) return *thumbnail;
    const JSONValue::Array* thumbnails = YtDlpJSON::array(object, "thumbnails");
    if (!thumbnails || thumbnails->empty() || !allObjects(*thumbnails)) return "";
    return firstText(thumbnails->back().asObject(), {"url"}).value_or("");
}

}  // namespace

MediaURLResolverError::MediaURLResolverError(Kind kind, std::int32_t exitCode, std::string detail,
                                             std::string message)
    : platform::Error(std::move(message)), kind_(kind), exitCode_(exitCode), detail_(std::move(detail)) {}

MediaURLResolverError MediaURLResolverError::ytDlpFailed(std::int32_t exitCode, std::string stderrText) {
    std::string message = "yt-dlp exited " + std::to_string(exitCode) + ": " + stderrText;
    return {Kind::ytDlpFailed, exitCode, std::move(stderrText), std::move(message)};
}

MediaURLResolverError MediaURLResolverError::invalidJSON(std::string_view text) {
    std::string excerpt = platform::unicode::graphemePrefix(text, 200);
    return {Kind::invalidJSON, 0, excerpt, "yt-dlp printed something that is not a JSON object: " + excerpt};
}

MediaURLResolverError MediaURLResolverError::ytDlpNotInstalled() {
    return {Kind::ytDlpNotInstalled, 0, "", "yt-dlp is not installed. Install it from the first-run setup."};
}

MediaURLResolver::MediaURLResolver(BinaryManager binaryManager, Subprocess subprocess,
                                   std::shared_ptr<const AddressPolicy> policy)
    : binaryManager_(std::move(binaryManager)), subprocess_(std::move(subprocess)), policy_(std::move(policy)) {}

std::string MediaURLResolver::run(const std::string& url, std::vector<std::string> arguments, double timeoutSeconds,
                                  std::stop_token stop) const {
    auto executable = binaryManager_.resolvedPath(ManagedTool::ytDlp);
    if (!executable) throw MediaURLResolverError::ytDlpNotInstalled();
    std::string safe = URLSafety::safeURL(url, false, *policy_);
    std::vector<std::string> all = YtDlp::hardenedBaseArgs;
    all.insert(all.end(), arguments.begin(), arguments.end());
    all.push_back("--");
    all.push_back(safe);
    SubprocessResult result = subprocess_.run(*executable, all, timeoutSeconds, std::nullopt, std::move(stop));
    if (result.exitCode != 0) throw MediaURLResolverError::ytDlpFailed(result.exitCode, result.stderr);
    return result.stdout;
}

ResolvedMedia MediaURLResolver::resolve(const std::string& url, std::stop_token stop) const {
    Log::debug(kComponent, "MediaURLResolver: resolving URL", {{"url", URLSafety::loggableURL(url)}});
    std::string output =
        run(url, {"--dump-single-json", "--no-warnings", "--no-playlist"}, resolveTimeoutSeconds, std::move(stop));
    return parse(output);
}

std::vector<ResolvedEntry> MediaURLResolver::enumerate(const std::string& url, int limit, std::stop_token stop) const {
    std::vector<std::string> arguments = {"--flat-playlist", "--dump-json", "--no-warnings"};
    if (limit > 0) {
        arguments.push_back("--playlist-end");
        arguments.push_back(std::to_string(limit));
    }
    Log::debug(kComponent, "MediaURLResolver: enumerating playlist",
               {{"url", URLSafety::loggableURL(url)}, {"limit", std::to_string(limit)}});
    return parseEnumerateOutput(run(url, arguments, enumerateTimeoutSeconds, std::move(stop)));
}

ResolvedMedia MediaURLResolver::parse(std::string_view json) {
    auto object = YtDlpJSON::parseObject(json);
    if (!object) throw MediaURLResolverError::invalidJSON(json);
    ResolvedMedia media;
    media.title = firstText(*object, {"title"}).value_or("");
    media.uploader = firstText(*object, {"uploader", "channel", "creator"}).value_or("");
    media.webpageURL = firstText(*object, {"webpage_url", "url"}).value_or("");
    media.thumbnail = thumbnailOf(*object);
    media.isPlaylist = firstText(*object, {"_type"}).value_or("video") == "playlist";
    if (const JSONValue::Array* entries = YtDlpJSON::array(*object, "entries"); entries && allObjects(*entries)) {
        for (const auto& element : *entries) {
            if (auto entry = entryFrom(element.asObject())) media.entries.push_back(std::move(*entry));
        }
    }
    return media;
}

std::vector<ResolvedEntry> MediaURLResolver::parseEnumerateOutput(std::string_view output) {
    std::vector<ResolvedEntry> entries;
    for (const Object& object : YtDlpJSON::parseLines(output)) {
        if (auto entry = entryFrom(object)) entries.push_back(std::move(*entry));
    }
    return entries;
}

std::string MediaURLResolverError::logDescription() const {
    switch (kind_) {
        case Kind::ytDlpFailed: return fmt::format("ytDlpFailed({}, \"{}\")", exitCode_, detail_);
        case Kind::invalidJSON: return fmt::format("invalidJSON(\"{}\")", detail_);
        case Kind::ytDlpNotInstalled: return "ytDlpNotInstalled";
    }
    return "ytDlpNotInstalled";
}

}  // namespace quillary
