#include "Platform/Http/Url.hpp"

#include <curl/curl.h>

#include <memory>

#include <fmt/format.h>

namespace platform::http {
namespace {

using Handle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

Handle newHandle() { return Handle(curl_url(), &curl_url_cleanup); }

std::optional<std::string> part(CURLU* handle, CURLUPart which, unsigned flags = 0) {
    char* value = nullptr;
    if (curl_url_get(handle, which, &value, flags) != CURLUE_OK || value == nullptr) return std::nullopt;
    std::string text(value);
    curl_free(value);
    return text;
}

bool isPathSafe(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-._~!$&'()*+,;=:@/").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
    Handle handle = newHandle();
    std::string input(text);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, input.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return std::nullopt;
    }
    Url url;
    url.scheme = part(handle.get(), CURLUPART_SCHEME).value_or("");
    url.host = part(handle.get(), CURLUPART_HOST).value_or("");
    url.path = part(handle.get(), CURLUPART_PATH).value_or("/");
    auto port = part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    url.port = port ? std::atoi(port->c_str()) : 0;
    return url;
}

std::optional<std::string> resolveReference(std::string_view base, std::string_view reference) {
    Handle handle = newHandle();
    std::string baseText(base);
    std::string referenceText(reference);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, baseText.c_str(), 0) != CURLUE_OK) return std::nullopt;
    if (curl_url_set(handle.get(), CURLUPART_URL, referenceText.c_str(), 0) != CURLUE_OK) return std::nullopt;
    return part(handle.get(), CURLUPART_URL);
}

std::optional<std::filesystem::path> filePathFromURL(std::string_view text) {
    Handle handle = newHandle();
    std::string input(text);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, input.c_str(), 0) != CURLUE_OK) return std::nullopt;
    if (part(handle.get(), CURLUPART_SCHEME) != "file") return std::nullopt;
    auto path = part(handle.get(), CURLUPART_PATH, CURLU_URLDECODE);
    if (!path || path->empty()) return std::nullopt;
    return std::filesystem::path(*path);
}

std::string fileURLText(const std::filesystem::path& absolutePath) {
    std::string text = "file://";
    for (unsigned char c : absolutePath.string()) {
        if (isPathSafe(c)) {
            text += static_cast<char>(c);
        } else {
            text += fmt::format("%{:02X}", c);
        }
    }
    return text;
}

}  // namespace platform::http
