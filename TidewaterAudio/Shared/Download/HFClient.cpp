#include "TidewaterAudio/Shared/Download/HFClient.hpp"

#include <atomic>
#include <cmath>
#include <cstdlib>

#include "Platform/Http/CurlTransport.hpp"
#include "Platform/Http/Url.hpp"
#include "Platform/Unicode/Characters.hpp"
#include "Platform/Unicode/DatePattern.hpp"
#include "Platform/Unicode/UTF8.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "TidewaterAudio/Shared/Download/DownloadError.hpp"

namespace tidewater {
namespace {

std::atomic<bool> offline{false};

constexpr std::size_t sniffLength = 512;

std::string lowerASCII(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string trimmedBlanks(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return "";
    const std::size_t end = text.find_last_not_of(" \t");
    return std::string(text.substr(begin, end - begin + 1));
}

std::string trimmedQuotes(const std::string& text) {
    const std::size_t begin = text.find_first_not_of('"');
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of('"') - begin + 1);
}

bool relationIsNext(std::string parameters) {
    parameters = lowerASCII(std::move(parameters));
    const std::size_t rel = parameters.find("rel=");
    if (rel == std::string::npos) return false;
    std::string value = parameters.substr(rel + 4);
    value = trimmedQuotes(trimmedBlanks(value.substr(0, value.find(';'))));
    for (const std::string& piece : platform::unicode::splitAtBlanks(value)) {
        if (piece == "next") return true;
    }
    return false;
}

// The whole text as a decimal number; strtod alone would skip leading blanks.
std::optional<double> wholeNumber(const std::string& text) {
    if (text.empty() || platform::unicode::isWhitespaceScalar(static_cast<unsigned char>(text.front()))) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

const HubSession& HFClient::session() {
    static const HubSession shared(std::make_shared<platform::http::CurlTransport>(), HubOriginPolicy::standard(),
                                   HubClock::system(), ModelRegistry::configureProxySettings());
    return shared;
}

bool HFClient::offlineMode() { return offline.load(); }

void HFClient::setOfflineMode(bool on) { offline.store(on); }

std::optional<std::string> HFClient::huggingFaceToken() {
    for (const char* name : {"HF_TOKEN", "HUGGING_FACE_HUB_TOKEN", "HUGGINGFACEHUB_API_TOKEN"}) {
        if (const char* value = std::getenv(name)) return std::string(value);
    }
    return std::nullopt;
}

bool HFClient::looksLikeHTML(std::string_view bytes) {
    const std::string text = platform::unicode::trimmingWhitespaceAndNewlines(
        lowerASCII(platform::unicode::repairedUTF8(bytes.substr(0, sniffLength))));
    return text.starts_with("<!doctype html") || text.starts_with("<html") || text.starts_with("<?xml");
}

void HFClient::validateJSONResponse(std::string_view bytes, const std::string& path) {
    const std::string_view head = bytes.substr(0, sniffLength);
    if (!platform::unicode::isValidUTF8(head)) {
        if (looksLikeHTML(bytes)) throw DownloadError::htmlErrorResponse(path, "");
        return;
    }
    const std::string text = platform::unicode::trimmingWhitespaceAndNewlines(head);
    if (text.starts_with("<")) {
        throw DownloadError::htmlErrorResponse(path, platform::unicode::graphemePrefix(text, 100));
    }
}

std::optional<std::string> HFClient::nextPageURL(const platform::http::HttpResponseHead& response) {
    const auto header = platform::http::headerValue(response.headers, "Link");
    if (!header) return std::nullopt;
    std::string_view rest = *header;
    for (;;) {
        const std::size_t open = rest.find('<');
        const std::size_t close = open == std::string_view::npos ? open : rest.find('>', open);
        if (close == std::string_view::npos) return std::nullopt;
        const std::string url(rest.substr(open + 1, close - open - 1));
        const std::size_t comma = rest.find(',', close);
        const std::string_view parameters = rest.substr(close + 1, comma == std::string_view::npos ? comma : comma - close - 1);
        if (relationIsNext(std::string(parameters))) {
            if (!platform::http::Url::parse(url)) return std::nullopt;
            return url;
        }
        if (comma == std::string_view::npos) return std::nullopt;
        rest = rest.substr(comma + 1);
    }
}

std::optional<double> HFClient::retryAfter(const platform::http::HttpResponseHead& response,
                                           std::chrono::system_clock::time_point now) {
    const auto header = platform::http::headerValue(response.headers, "Retry-After");
    if (!header) return std::nullopt;
    if (const auto seconds = wholeNumber(*header)) return std::isnan(*seconds) || *seconds < 0 ? 0 : *seconds;
    if (const auto date = platform::unicode::parseDate(*header, "EEE, dd MMM yyyy HH:mm:ss zzz")) {
        const double ahead = std::chrono::duration<double>(*date - now).count();
        return ahead > 0 ? ahead : 0;
    }
    return std::nullopt;
}

}  // namespace tidewater
