#include "AudioCommon/Download/HubClient.hpp"

#include <fnmatch.h>

#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "AudioCommon/Download/DownloadError.hpp"
#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/Files/ContainedPath.hpp"
#include "Platform/Files/FileError.hpp"
#include "Platform/Files/FileIO.hpp"
#include "Platform/Http/CurlTransport.hpp"
#include "Platform/Http/HttpError.hpp"
#include "Platform/Http/Origin.hpp"

namespace audiocommon {
namespace {

namespace fs = std::filesystem;
namespace http = platform::http;
using http::HttpError;

constexpr int kMaxRedirects = 10;
// A listing of a repository is a few kilobytes; far more is not one.
constexpr std::size_t kMaxListingBytes = 16u << 20;

std::optional<std::string> hubToken() {
    for (const char* name : {"HF_TOKEN", "HUGGING_FACE_HUB_TOKEN", "HUGGINGFACEHUB_API_TOKEN"}) {
        const char* value = std::getenv(name);
        if (value && *value) return std::string(value);
    }
    return std::nullopt;
}

bool isIdCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}

// "owner/name" or "name" of letters, digits, "-", "_" and ".", as the hub names repositories.
void checkModelId(const std::string& modelId) {
    bool valid = fs::path(modelId).is_relative() && platform::files::containedPath("/", modelId).has_value() &&
                 modelId.find('/') == modelId.rfind('/');
    for (char c : modelId) valid = valid && (c == '/' || isIdCharacter(c));
    if (!valid) throw HttpError(HttpError::Code::unsupportedURL, "\"" + modelId + "\" is not a model id of the form owner/name");
}

std::string percentEncoded(const std::string& path) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (isIdCharacter(static_cast<char>(c)) || c == '/' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool matchesAny(const std::vector<std::string>& patterns, const std::string& name) {
    for (const std::string& pattern : patterns) {
        if (::fnmatch(pattern.c_str(), name.c_str(), 0) == 0) return true;
    }
    return false;
}

[[noreturn]] void badAnswer(int status, const std::string& url) {
    throw HttpError(HttpError::Code::badServerResponse,
                    "the hub answered " + std::to_string(status) + " for " + http::redactedURL(url));
}

}  // namespace

HubClient::HubClient(fs::path downloadBase, std::optional<bool> offline, HubConnection connection)
    : downloadBase_(std::move(downloadBase)),
      offline_(offline),
      transport_(connection.transport ? connection.transport : std::make_shared<http::CurlTransport>()),
      policy_(connection.policy ? connection.policy : HubAccessPolicy::standard()) {}

fs::path HubClient::repositoryFolder(const std::string& modelId) const {
    checkModelId(modelId);
    return downloadBase_ / "models" / modelId;
}

http::HttpRequest HubClient::prepare(const std::string& url) const {
    auto parsed = http::Url::parse(url);
    if (!parsed) throw HttpError(HttpError::Code::unsupportedURL, http::redactedURL(url));
    if (parsed->scheme != "https" && !(parsed->scheme == "http" && policy_->allowsPlainHttp(*parsed))) {
        throw HttpError(HttpError::Code::unsupportedURL,
                        http::redactedURL(url) + " is not https; models are fetched over https only");
    }
    http::HttpRequest request;
    request.url = url;
    auto hub = http::Url::parse(policy_->endpoint());
    if (auto token = hubToken(); token && hub && http::sameOrigin(*parsed, *hub)) {
        request.headers.emplace_back("Authorization", "Bearer " + *token);
    }
    return request;
}

http::HttpResponseHead HubClient::send(http::HttpRequest request, const http::HttpHandlers& handlers,
                                       std::stop_token stop) const {
    std::string url = request.url;
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        bool redirecting = false;
        http::HttpHandlers hopHandlers;
        hopHandlers.onHead = [&](const http::HttpResponseHead& head) {
            redirecting = http::isRedirectStatus(head.status) && http::headerValue(head.headers, "Location");
            if (!redirecting && handlers.onHead) handlers.onHead(head);
        };
        hopHandlers.onBody = [&](std::string_view bytes) {
            if (redirecting) return false;
            return handlers.onBody ? handlers.onBody(bytes) : true;
        };
        // Each hop is checked again, and the token goes only to the hub itself.
        http::HttpResponseHead head = transport_->perform(prepare(url), hopHandlers, stop);
        if (!redirecting) return head;
        auto next = http::resolveReference(url, *http::headerValue(head.headers, "Location"));
        if (!next) throw HttpError(HttpError::Code::badServerResponse, http::redactedURL(url) + " redirects to an invalid address");
        url = *next;
    }
    throw HttpError(HttpError::Code::tooManyRedirects, http::redactedURL(request.url));
}

std::vector<std::string> HubClient::listFiles(const std::string& modelId, const std::string& revision,
                                              std::stop_token stop) const {
    const std::string url = policy_->endpoint() + "/api/models/" + modelId + "/revision/" + percentEncoded(revision);
    std::string body;
    http::HttpHandlers handlers;
    handlers.onBody = [&](std::string_view bytes) {
        if (body.size() + bytes.size() > kMaxListingBytes) {
            throw HttpError(HttpError::Code::dataLengthExceedsMaximum, http::redactedURL(url));
        }
        body.append(bytes);
        return true;
    };
    http::HttpResponseHead head = send(prepare(url), handlers, stop);
    if (head.status != 200) badAnswer(head.status, url);
    nlohmann::json listing = nlohmann::json::parse(body, nullptr, false);
    if (listing.is_discarded() || !listing.is_object() || !listing.contains("siblings") || !listing["siblings"].is_array()) {
        throw HttpError(HttpError::Code::badServerResponse, "the hub's file listing of " + modelId + " is not readable");
    }
    std::vector<std::string> names;
    for (const auto& sibling : listing["siblings"]) {
        if (sibling.is_object() && sibling.contains("rfilename") && sibling["rfilename"].is_string()) {
            names.push_back(sibling["rfilename"].get<std::string>());
        }
    }
    return names;
}

void HubClient::fetch(const std::string& url, const fs::path& file, const std::function<void(double)>& progress,
                      std::stop_token stop) const {
    fs::path partial = file;
    partial += ".incomplete";
    platform::files::createFolders(file.parent_path());
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) throw platform::files::FileError(platform::files::FileError::Kind::write, partial, "cannot be created");
    std::optional<double> length;
    double received = 0;
    http::HttpHandlers handlers;
    handlers.onHead = [&](const http::HttpResponseHead& head) {
        if (head.status != 200) badAnswer(head.status, url);
        if (auto value = http::headerValue(head.headers, "Content-Length")) length = std::atof(value->c_str());
    };
    handlers.onBody = [&](std::string_view bytes) {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        received += static_cast<double>(bytes.size());
        progress(length && *length > 0 ? std::min(received / *length, 1.0) : 0.0);
        return true;
    };
    try {
        http::HttpResponseHead head = send(prepare(url), handlers, stop);
        if (head.status != 200) badAnswer(head.status, url);
        out.close();
        if (!out) throw platform::files::FileError(platform::files::FileError::Kind::write, partial, "could not be written");
        platform::files::replaceFile(file, partial);
    } catch (...) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        throw;
    }
}

void HubClient::checkOffline(const std::vector<std::string>& patterns, const fs::path& destination) const {
    std::error_code error;
    for (fs::recursive_directory_iterator it(destination, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file() && matchesAny(patterns, fs::relative(it->path(), destination).generic_string())) {
            return;
        }
    }
    throw HttpError(HttpError::Code::other, "working offline and " + destination.string() +
                                                " holds none of the files asked for; connect to download them");
}

void HubClient::snapshot(const std::string& modelId, const std::string& revision,
                         const std::vector<std::string>& patterns, const fs::path& destination,
                         const Progress& progress, std::stop_token stop) const {
    checkModelId(modelId);
    if (offline_.value_or(false)) {
        checkOffline(patterns, destination);
        if (progress) progress(1.0);
        return;
    }
    std::vector<std::pair<std::string, fs::path>> wanted;
    for (const std::string& name : listFiles(modelId, revision, stop)) {
        if (!matchesAny(patterns, name)) continue;
        auto local = platform::files::containedPath(destination, name);
        if (!local) throw DownloadError::invalidRemoteFileName(name);
        wanted.emplace_back(name, *local);
    }
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        platform::concurrency::throwIfStopped(stop);
        const std::string url = policy_->endpoint() + "/" + modelId + "/resolve/" + percentEncoded(revision) + "/" +
                                percentEncoded(wanted[i].first);
        fetch(url, wanted[i].second, [&](double fileFraction) {
            if (progress) progress((static_cast<double>(i) + fileFraction) / static_cast<double>(wanted.size()));
        }, stop);
    }
    if (progress) progress(1.0);
}

}  // namespace audiocommon
