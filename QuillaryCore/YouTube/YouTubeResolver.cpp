#include "QuillaryCore/YouTube/YouTubeResolver.hpp"

#include "Platform/Unicode/Whitespace.hpp"
#include "Platform/XML/SAXParser.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"
#include "QuillaryCore/Text/StringPieces.hpp"
#include "QuillaryCore/Tools/HardenedArguments.hpp"
#include "QuillaryCore/YouTube/YouTubeURL.hpp"

namespace quillary {
namespace {

constexpr const char* kWebBase = "https://www.youtube.com";

class RSSPreviewXMLParser : public platform::xml::SAXDelegate {
public:
    YouTubeResolver::RSSPreview result;

    void startElement(const std::string& name, const platform::xml::XMLAttributes& attributes) override {
        if (name == "entry") {
            ++result.entryCount;
            inEntry_ = true;
        } else if (name == "title" && !inEntry_) {
            inFeedTitle_ = true;
            currentText_.clear();
        } else if ((name == "media:thumbnail" || name == "thumbnail") && inEntry_ && !capturedFirstThumb_) {
            auto url = platform::xml::attribute(attributes, "url");
            if (url && !url->empty()) {
                result.firstThumbnailURL = *url;
                capturedFirstThumb_ = true;
            }
        }
    }

    void characters(std::string_view text) override {
        if (inFeedTitle_) currentText_ += text;
    }

    void endElement(const std::string& name) override {
        if (name == "title" && inFeedTitle_) {
            result.title = platform::unicode::trimmingWhitespaceAndNewlines(currentText_);
            inFeedTitle_ = false;
            currentText_.clear();
        } else if (name == "entry") {
            inEntry_ = false;
        }
    }

private:
    bool inFeedTitle_ = false;
    bool inEntry_ = false;
    bool capturedFirstThumb_ = false;
    std::string currentText_;
};

}  // namespace

std::string resolveURL(const YouTubeURL& link) {
    switch (link.kind) {
        case YouTubeURL::Kind::video: return std::string(kWebBase) + "/watch?v=" + link.value;
        case YouTubeURL::Kind::channelID: return std::string(kWebBase) + "/channel/" + link.value;
        case YouTubeURL::Kind::handle: return std::string(kWebBase) + "/@" + link.value;
        case YouTubeURL::Kind::channelURL: return link.value;
        case YouTubeURL::Kind::playlist: return std::string(kWebBase) + "/playlist?list=" + link.value;
    }
    return link.value;
}

YouTubeResolver::YouTubeResolver(BinaryManager binaryManager, Subprocess subprocess,
                                 std::optional<RedirectValidatingSession> session)
    : binaryManager_(std::move(binaryManager)),
      subprocess_(std::move(subprocess)),
      session_(session ? std::move(*session) : URLSafety::redirectValidatingSession()) {}

std::string YouTubeResolver::channelVideosURL(std::string_view channelID) {
    return std::string(kWebBase) + "/channel/" + std::string(channelID) + "/videos";
}

std::string YouTubeResolver::channelShortsURL(std::string_view channelID) {
    return std::string(kWebBase) + "/channel/" + std::string(channelID) + "/shorts";
}

std::optional<std::string> YouTubeResolver::firstChannelID(std::string_view text) {
    for (const std::string& line : YtDlpJSON::lines(text)) {
        std::string candidate = StringPieces::trim(line, StringPieces::kBlanksAndTabs);
        if (YouTubeURL::isChannelID(candidate)) return candidate;
    }
    return std::nullopt;
}

std::string YouTubeResolver::runYtDlp(const std::vector<std::string>& arguments, double timeoutSeconds,
                                      std::stop_token stop) const {
    auto executable = binaryManager_.resolvedPath(ManagedTool::ytDlp);
    if (!executable) throw YouTubeResolverError::ytdlpMissing();
    std::vector<std::string> all = YtDlp::hardenedBaseArgs;
    all.insert(all.end(), arguments.begin(), arguments.end());
    SubprocessResult result = subprocess_.run(*executable, all, timeoutSeconds, std::nullopt, std::move(stop));
    if (result.exitCode != 0) {
        std::string message = platform::unicode::trimmingWhitespaceAndNewlines(result.stderr);
        if (message.empty()) message = "yt-dlp exited " + std::to_string(result.exitCode);
        throw YouTubeResolverError::ytdlpFailed(message);
    }
    return result.stdout;
}

std::string YouTubeResolver::resolveChannelID(const std::string& input, std::stop_token stop) const {
    if (std::string fromFeed = YouTubeURL::channelID(input); !fromFeed.empty()) return fromFeed;
    std::optional<YouTubeURL> link;
    try {
        link = YouTubeURL::parse(input);
    } catch (const YouTubeURLError&) {
        throw YouTubeResolverError::notResolved(input);
    }
    if (link->kind == YouTubeURL::Kind::channelID) return link->value;
    // "--" keeps a link that starts with "-" from being read as an option.
    std::string output = runYtDlp(
        {"--skip-download", "--playlist-end", "1", "--print", "%(channel_id)s", "--", resolveURL(*link)},
        resolveTimeoutSeconds, std::move(stop));
    if (auto id = firstChannelID(output)) return *id;
    throw YouTubeResolverError::notResolved(input);
}

std::vector<YouTubeManifest::Entry> YouTubeResolver::enumerateTab(const std::string& url, std::optional<int> limit,
                                                                  const std::optional<std::string>& dateAfter,
                                                                  std::stop_token stop) const {
    std::vector<std::string> arguments = {"--flat-playlist", "--dump-json"};
    if (limit) {
        arguments.push_back("--playlist-end");
        arguments.push_back(std::to_string(*limit));
    }
    if (dateAfter) {
        arguments.push_back("--dateafter");
        arguments.push_back(StringPieces::replaceAll(*dateAfter, "-", ""));
    }
    arguments.push_back("--");
    arguments.push_back(url);
    std::string output = runYtDlp(arguments, tabTimeoutSeconds, std::move(stop));
    return YouTubeManifest::fromVideos(YtDlpJSON::parseLines(output));
}

std::vector<YouTubeManifest::Entry> YouTubeResolver::enumerateVideos(const std::string& channelID,
                                                                     std::optional<int> limit,
                                                                     const std::optional<std::string>& dateAfter,
                                                                     bool includeVideos, bool includeShorts,
                                                                     std::stop_token stop) const {
    std::vector<YouTubeManifest::Entry> videos;
    std::vector<YouTubeManifest::Entry> shorts;
    if (includeVideos) videos = enumerateTab(channelVideosURL(channelID), limit, dateAfter, stop);
    if (includeShorts) shorts = enumerateTab(channelShortsURL(channelID), limit, dateAfter, stop);
    return YouTubeManifest::mergeEntries(videos, shorts);
}

YouTubeResolver::ChannelPreview YouTubeResolver::channelPreview(const std::string& channelID,
                                                                std::stop_token stop) const {
    std::string url = URLSafety::safeURL(YouTubeURL::rssURL(channelID), false, session_.policy());
    std::string body =
        URLSafety::boundedData(url, URLSafety::maxFeedBytes, previewTimeoutSeconds, std::nullopt, session_, stop);
    RSSPreview preview = parseRSSPreview(body);
    return ChannelPreview{channelID, preview.title, preview.entryCount, true, preview.firstThumbnailURL};
}

YouTubeResolver::RSSPreview YouTubeResolver::parseRSSPreview(std::string_view data) {
    RSSPreviewXMLParser parser;
    platform::xml::parseXML(data, parser);
    return parser.result;
}

}  // namespace quillary
