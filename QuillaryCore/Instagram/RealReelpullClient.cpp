#include "QuillaryCore/Instagram/RealReelpullClient.hpp"

#include <charconv>

#include <nlohmann/json.hpp>

#include "Platform/Unicode/DatePattern.hpp"
#include "Platform/Unicode/UTF8.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Instagram/InstagramURL.hpp"
#include "QuillaryCore/Text/StringPieces.hpp"
#include "QuillaryCore/Tools/HardenedArguments.hpp"

namespace quillary {
namespace {

using nlohmann::json;

constexpr const char* kNotArrayOfArrays = "Expected a JSON array of arrays at top level; got something else";

std::optional<std::string> text(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// An internet date-time without fractions; a space may stand for the "T".
std::optional<std::chrono::system_clock::time_point> internetDate(const std::string& value) {
    for (const char* pattern : {"yyyy-MM-dd'T'HH:mm:ssXXX", "yyyy-MM-dd HH:mm:ssXXX"}) {
        if (auto date = platform::unicode::parseDate(value, pattern)) return date;
    }
    return std::nullopt;
}

std::optional<std::chrono::system_clock::time_point> timestamp(const json& metadata) {
    auto date = text(metadata, "date");
    if (!date) return std::nullopt;
    if (auto read = internetDate(*date + "Z")) return read;
    return internetDate(*date);
}

bool isFileEntry(const json& entry) {
    if (entry.empty() || !entry[0].is_number_integer() || entry[0].get<std::int64_t>() != 3) return false;
    return entry.size() >= 3 && entry[1].is_string() && entry[2].is_object();
}

ReelpullItem itemFrom(const json& entry) {
    const json& metadata = entry[2];
    ReelpullItem item;
    item.url = entry[1].get<std::string>();
    item.shortcode = text(metadata, "shortcode");
    item.caption = text(metadata, "description");
    item.filename = text(metadata, "filename").value_or("");
    if (auto extension = text(metadata, "extension"); extension && !extension->empty()) {
        item.filename += "." + *extension;
    }
    item.timestamp = timestamp(metadata);
    auto typeName = text(metadata, "typename");
    if (!typeName) typeName = text(metadata, "__typename");
    item.mediaType = RealReelpullClient::mediaType(typeName);
    return item;
}

}  // namespace

RealReelpullClient::RealReelpullClient(BinaryManager binaryManager, Subprocess subprocess,
                                       std::optional<std::filesystem::path> cookiesPath,
                                       std::optional<std::string> browserSpec, std::optional<std::string> userAgent,
                                       std::string range)
    : binaryManager_(std::move(binaryManager)),
      subprocess_(std::move(subprocess)),
      cookiesPath_(std::move(cookiesPath)),
      browserSpec_(std::move(browserSpec)),
      userAgent_(std::move(userAgent)),
      range_(std::move(range)) {}

std::vector<std::string> RealReelpullClient::buildArguments(const std::string& profile,
                                                            const std::optional<std::filesystem::path>& cookiesPath,
                                                            const std::optional<std::string>& browserSpec,
                                                            const std::string& range,
                                                            const std::optional<std::string>& userAgent,
                                                            InstagramRate rate) {
    // The handle becomes part of the profile's URL: only what the handle
    // pattern allows may get there, and never "." or "..", which would move
    // the URL off the profile to another page of the site.
    if (!InstagramURL::isHandle(profile) || profile == "." || profile == "..") throw InstagramURLError(profile);
    std::vector<std::string> arguments = Reelpull::hardenedBaseArgs;
    for (const std::string& argument :
         {std::string("--dump-json"), std::string("--range"), range, std::string("--sleep-request"),
          sleepRequestArgument(rate)}) {
        arguments.push_back(argument);
    }
    auto credentials = credentialArguments(cookiesPath, browserSpec, userAgent);
    arguments.insert(arguments.end(), credentials.begin(), credentials.end());
    arguments.emplace_back("--");
    arguments.push_back(std::string(instagramRoot) + profile + "/");
    return arguments;
}

std::vector<std::string> RealReelpullClient::credentialArguments(
    const std::optional<std::filesystem::path>& cookiesPath, const std::optional<std::string>& browserSpec,
    const std::optional<std::string>& userAgent) {
    std::vector<std::string> arguments;
    if (userAgent) {
        arguments.emplace_back("-o");
        arguments.push_back("user-agent=" + *userAgent);
    }
    if (cookiesPath) {
        arguments.emplace_back("--cookies");
        arguments.push_back(cookiesPath->string());
    } else if (browserSpec) {
        arguments.emplace_back("--cookies-from-browser");
        arguments.push_back(*browserSpec);
    }
    return arguments;
}

std::vector<ReelpullItem> RealReelpullClient::enumerate(const std::string& profile, std::stop_token stop) const {
    auto executable = binaryManager_.resolvedPath(ManagedTool::reelpull);
    if (!executable) throw ReelpullClientError::binaryNotFound();
    auto arguments = buildArguments(profile, cookiesPath_, browserSpec_, range_, userAgent_, InstagramRate::careful);
    SubprocessResult result =
        subprocess_.run(*executable, arguments, timeoutSeconds(range_), std::nullopt, std::move(stop));
    if (result.exitCode != 0) throw ReelpullClientError::subprocessFailed(result.exitCode, result.stderr);
    return parse(result.stdout);
}

std::vector<ReelpullItem> RealReelpullClient::parse(std::string_view jsonOutput) {
    if (!platform::unicode::isValidUTF8(jsonOutput)) {
        throw ReelpullClientError::outputParsingFailed("Output is not valid UTF-8");
    }
    json document = json::parse(jsonOutput, nullptr, false);
    if (!document.is_array()) throw ReelpullClientError::outputParsingFailed(kNotArrayOfArrays);
    for (const json& entry : document) {
        if (!entry.is_array()) throw ReelpullClientError::outputParsingFailed(kNotArrayOfArrays);
    }
    std::vector<ReelpullItem> items;
    for (const json& entry : document) {
        if (isFileEntry(entry)) items.push_back(itemFrom(entry));
    }
    return items;
}

std::int64_t RealReelpullClient::upperBound(std::string_view range) {
    std::string last;
    for (const std::string& piece : StringPieces::split(range, "-")) {
        if (!piece.empty()) last = piece;
    }
    std::string number = platform::unicode::trimmingWhitespace(last);
    if (number.starts_with("+")) number.erase(0, 1);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (number.empty() || error != std::errc() || end != number.data() + number.size()) return 40;
    return value;
}

double RealReelpullClient::timeoutSeconds(std::string_view range) {
    return static_cast<double>(upperBound(range)) * 20.0 + 30.0;
}

std::optional<std::string> RealReelpullClient::mediaType(const std::optional<std::string>& typeName) {
    if (!typeName) return std::nullopt;
    if (*typeName == "GraphImage" || *typeName == "XDTGraphImage") return "image";
    if (*typeName == "GraphVideo" || *typeName == "XDTGraphVideo" || *typeName == "GraphReel" ||
        *typeName == "XDTGraphReel") {
        return "video";
    }
    return std::nullopt;
}

}  // namespace quillary
