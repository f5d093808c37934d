#include "QuillaryCore/YouTube/YtDlpYouTubeSearchService.hpp"

#include <chrono>
#include <cmath>
#include <limits>

#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/Http/UrlComponents.hpp"
#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"
#include "QuillaryCore/Tools/HardenedArguments.hpp"
#include "QuillaryCore/YouTube/YouTubeLinkRules.hpp"

namespace quillary {
namespace {

constexpr const char* kComponent = "Search";
constexpr const char* kWebBase = "https://www.youtube.com";
using YtDlpJSON::Object;

std::optional<std::string> presentOrNil(const std::string* text) {
    if (!text || text->empty() || *text == "NA") return std::nullopt;
    return *text;
}

std::optional<double> readDouble(const Object& object, const std::string& key) {
    return YtDlpJSON::numeric(object, key);
}

std::optional<std::int64_t> readInt(const Object& object, const std::string& key) {
    auto value = readDouble(object, key);
    // A count outside the 64-bit range, or not finite, is no count.
    if (!value || !std::isfinite(*value) || std::fabs(*value) >= 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(*value));
}

std::optional<std::string> bestThumbnail(const Object& object) {
    const JSONValue::Array* thumbnails = YtDlpJSON::array(object, "thumbnails");
    if (!thumbnails) return std::nullopt;
    std::optional<std::string> best;
    double bestArea = -1;
    for (const auto& element : *thumbnails) {
        if (element.kind() != JSONValue::Kind::object) continue;
        const Object& thumbnail = element.asObject();
        auto url = presentOrNil(YtDlpJSON::text(thumbnail, "url"));
        if (!url) continue;
        double area = readDouble(thumbnail, "width").value_or(0) * readDouble(thumbnail, "height").value_or(0);
        if (!best || area > bestArea) {
            best = url;
            bestArea = area;
        }
    }
    if (best && best->starts_with("//")) best = "https:" + *best;
    return best;
}

const std::string* firstText(const Object& object, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (const std::string* text = YtDlpJSON::text(object, key)) return text;
    }
    return nullptr;
}

bool isVerified(const Object& object) {
    auto found = object.find("channel_is_verified");
    if (found == object.end()) return false;
    if (found->second.kind() == JSONValue::Kind::boolean) return found->second.asBool();
    if (found->second.kind() == JSONValue::Kind::number) return found->second.asNumber() != 0;
    return false;
}

std::vector<Object> entries(std::string_view output) {
    std::vector<Object> result;
    auto top = YtDlpJSON::parseObject(output);
    if (!top) return result;
    const JSONValue::Array* list = YtDlpJSON::array(*top, "entries");
    if (!list) return result;
    for (const auto& element : *list) {
        if (element.kind() == JSONValue::Kind::object) result.push_back(element.asObject());
    }
    return result;
}

std::string elapsedMs(std::chrono::steady_clock::time_point start) {
    return std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace

YtDlpYouTubeSearchService::YtDlpYouTubeSearchService(BinaryManager binaryManager, Subprocess subprocess,
                                                     double timeoutSeconds,
                                                     std::shared_ptr<const AddressPolicy> policy)
    : binaryManager_(std::move(binaryManager)),
      subprocess_(std::move(subprocess)),
      timeoutSeconds_(timeoutSeconds),
      policy_(std::move(policy)) {}

std::optional<std::string> YtDlpYouTubeSearchService::channelSearchURL(const std::string& query) const {
    std::string trimmed = platform::unicode::trimmingWhitespaceAndNewlines(query);
    if (trimmed.empty()) return std::nullopt;
    std::string url = std::string(kWebBase) + "/results?" +
                      platform::http::encodedQuery({{"search_query", trimmed}, {"sp", "EgIQAg=="}});
    try {
        return URLSafety::safeURL(url, false, *policy_);
    } catch (const URLSafetyError&) {
        return std::nullopt;
    }
}

std::optional<std::string> YtDlpYouTubeSearchService::uploadsURL(const std::string& channelURL) const {
    std::string safe;
    try {
        safe = URLSafety::safeURL(platform::unicode::trimmingWhitespaceAndNewlines(channelURL), false, *policy_);
    } catch (const URLSafetyError&) {
        return std::nullopt;
    }
    auto parts = platform::http::UrlComponents::parse(safe);
    if (!parts || !parts->host) return std::nullopt;
    if (!YouTubeLinkRules::isChannelHost(*parts->host)) return std::nullopt;
    while (safe.ends_with("/")) safe.pop_back();
    return safe.ends_with("/videos") ? safe : safe + "/videos";
}

std::optional<std::string> YtDlpYouTubeSearchService::run(const std::string& target, int limit, const std::string& kind,
                                                          std::stop_token stop) const {
    auto executable = binaryManager_.resolvedPath(ManagedTool::ytDlp);
    if (!executable) {
        Log::warn(kComponent, "YouTube search: yt-dlp not available", {{"kind", kind}});
        return std::nullopt;
    }
    std::vector<std::string> arguments = YtDlp::hardenedBaseArgs;
    for (const std::string& argument :
         {std::string("--flat-playlist"), std::string("--no-warnings"), std::string("--playlist-end"),
          std::to_string(limit), std::string("-J"), std::string("--"), target}) {
        arguments.push_back(argument);
    }
    Log::info(kComponent, "YouTube search started", {{"kind", kind}});
    const auto start = std::chrono::steady_clock::now();
    SubprocessResult result;
    try {
        result = subprocess_.run(*executable, arguments, timeoutSeconds_, std::nullopt, std::move(stop));
    } catch (const platform::concurrency::CancelledError&) {
        Log::debug(kComponent, "YouTube search cancelled", {{"kind", kind}});
        return std::nullopt;
    } catch (const std::exception& error) {
        Log::warn(kComponent, "YouTube search errored", {{"kind", kind}, {"error", LogRedaction::scrubbedError(error)}, {"ms", elapsedMs(start)}});
        return std::nullopt;
    }
    if (result.exitCode != 0) {
        Log::warn(kComponent, "YouTube search failed",
                  {{"kind", kind}, {"exit", std::to_string(result.exitCode)}, {"ms", elapsedMs(start)}});
        return std::nullopt;
    }
    return result.stdout;
}

std::vector<YouTubeChannelHit> YtDlpYouTubeSearchService::searchChannels(const std::string& query, int limit,
                                                                         std::stop_token stop) const {
    auto target = channelSearchURL(query);
    if (!target) return {};
    auto output = run(*target, limit, "channels", std::move(stop));
    return output ? parseChannelSearch(*output, limit) : std::vector<YouTubeChannelHit>{};
}

std::vector<YouTubeVideoHit> YtDlpYouTubeSearchService::searchVideos(const std::string& query, int limit,
                                                                     std::stop_token stop) const {
    std::string trimmed = platform::unicode::trimmingWhitespaceAndNewlines(query);
    if (trimmed.empty() || limit < 1) return {};
    auto output = run("ytsearch" + std::to_string(limit) + ":" + trimmed, limit, "videos", std::move(stop));
    return output ? parseVideoSearch(*output, limit) : std::vector<YouTubeVideoHit>{};
}

std::vector<YouTubeVideoHit> YtDlpYouTubeSearchService::latestVideos(const std::string& channelURL, int limit,
                                                                     std::stop_token stop) const {
    if (limit < 1) return {};
    auto target = uploadsURL(channelURL);
    if (!target) return {};
    auto output = run(*target, limit, "channel-uploads", std::move(stop));
    return output ? parseVideoSearch(*output, limit) : std::vector<YouTubeVideoHit>{};
}

std::vector<YouTubeChannelHit> YtDlpYouTubeSearchService::parseChannelSearch(std::string_view output, int limit) {
    std::vector<YouTubeChannelHit> hits;
    for (const Object& entry : entries(output)) {
        if (static_cast<int>(hits.size()) >= limit) break;
        const std::string* channelID = YtDlpJSON::text(entry, "channel_id");
        if (!channelID || channelID->empty()) continue;
        const std::string* name = firstText(entry, {"channel", "uploader", "title"});
        if (!name || name->empty()) continue;
        YouTubeChannelHit hit;
        hit.channelID = *channelID;
        hit.name = *name;
        const std::string* url = firstText(entry, {"channel_url", "url"});
        hit.channelURL = url ? *url : std::string(kWebBase) + "/channel/" + *channelID;
        hit.handle = presentOrNil(YtDlpJSON::text(entry, "uploader_id"));
        hit.subscriberCount = readInt(entry, "channel_follower_count");
        hit.thumbnailURL = bestThumbnail(entry);
        hit.description = presentOrNil(YtDlpJSON::text(entry, "description"));
        hit.isVerified = isVerified(entry);
        hits.push_back(std::move(hit));
    }
    return hits;
}

std::vector<YouTubeVideoHit> YtDlpYouTubeSearchService::parseVideoSearch(std::string_view output, int limit) {
    std::vector<YouTubeVideoHit> hits;
    for (const Object& entry : entries(output)) {
        if (static_cast<int>(hits.size()) >= limit) break;
        const std::string* id = YtDlpJSON::text(entry, "id");
        if (!id || id->empty()) continue;
        YouTubeVideoHit hit;
        hit.videoID = *id;
        const std::string* title = YtDlpJSON::text(entry, "title");
        hit.title = title ? *title : "";
        hit.channelName = presentOrNil(firstText(entry, {"channel", "uploader"}));
        hit.channelURL = presentOrNil(YtDlpJSON::text(entry, "channel_url"));
        hit.duration = readDouble(entry, "duration");
        hit.viewCount = readInt(entry, "view_count");
        hit.thumbnailURL = bestThumbnail(entry);
        hits.push_back(std::move(hit));
    }
    return hits;
}

}  // namespace quillary
