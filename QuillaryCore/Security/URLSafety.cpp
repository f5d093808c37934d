#include "QuillaryCore/Security/URLSafety.hpp"

#include <algorithm>
#include <cctype>
#include <memory>

#include "Platform/Http/CurlTransport.hpp"
#include "Platform/Http/HttpError.hpp"
#include "Platform/Http/Origin.hpp"
#include "Platform/Http/Url.hpp"
#include "Platform/Net/IpAddress.hpp"

namespace quillary::URLSafety {
namespace {

using platform::http::HttpError;
using platform::net::IpAddress;

std::string_view withoutBrackets(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
    return host;
}

std::optional<IpAddress> literalAddress(std::string_view host) {
    if (auto v4 = platform::net::parseIPv4Literal(host)) return v4;
    return platform::net::parseIPv6Literal(host);
}

bool isBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

// The RFC 3986 scheme before the first ":", lower-cased; empty when the text
// does not start with one.
std::string schemeOf(std::string_view text) {
    size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) return "";
    std::string scheme;
    for (char c : text.substr(0, colon)) {
        unsigned char u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return "";
        scheme += static_cast<char>(std::tolower(u));
    }
    return scheme;
}

bool hasSpaceOrControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; });
}

std::string fetchBody(const std::string& url, std::int64_t maxBytes, double timeoutSeconds,
                      const std::optional<std::string>& userAgent, const RedirectValidatingSession& session,
                      std::stop_token stop, bool cutAtLimit) {
    platform::http::HttpRequest request;
    request.url = url;
    request.requestTimeoutSeconds = timeoutSeconds;
    if (userAgent) request.headers.emplace_back("User-Agent", *userAgent);
    const auto limit = static_cast<size_t>(std::max<std::int64_t>(0, maxBytes));
    std::string body;
    body.reserve(std::min<size_t>(limit, 1'048'576));
    platform::http::HttpHandlers handlers{
        [&](const platform::http::HttpResponseHead& head) {
            if (cutAtLimit) return;
            auto length = platform::http::headerValue(head.headers, "Content-Length");
            if (!length || length->empty()) return;
            try {
                size_t used = 0;
                long long announced = std::stoll(*length, &used);
                if (used == length->size() && announced > maxBytes) {
                    throw HttpError(HttpError::Code::dataLengthExceedsMaximum);
                }
            } catch (const std::logic_error&) {
                // An unreadable length is ignored; the byte count below still holds.
            }
        },
        [&](std::string_view bytes) {
            size_t room = limit - body.size();
            if (cutAtLimit) {
                body.append(bytes.substr(0, room));
                return body.size() < limit;
            }
            if (bytes.size() > room) throw HttpError(HttpError::Code::dataLengthExceedsMaximum);
            body.append(bytes);
            return true;
        },
    };
    session.fetch(request, handlers, stop);
    return body;
}

}  // namespace

bool isPrivateHost(std::string_view host, const AddressPolicy& policy) {
    host = withoutBrackets(host);
    if (auto literal = literalAddress(host)) return !policy.allows(*literal);
    for (const IpAddress& address : policy.resolve(host)) {
        if (!policy.allows(address)) return true;
    }
    return false;
}

std::string safeURL(const std::string& text, bool allowPrivate, const AddressPolicy& policy) {
    if (isBlank(text)) throw URLSafetyError::empty();
    std::string scheme = schemeOf(text);
    if (hasSpaceOrControl(text) && scheme.empty()) throw URLSafetyError::noHost();
    if (scheme != "http" && scheme != "https") throw URLSafetyError::refusedScheme(scheme);
    auto url = hasSpaceOrControl(text) ? std::nullopt : platform::http::Url::parse(text);
    if (!url || url->host.empty()) throw URLSafetyError::noHost();
    if (!allowPrivate && isPrivateHost(url->host, policy)) throw URLSafetyError::privateHost(url->host);
    return text;
}

std::vector<std::string> addressesToPin(const std::string& text, const AddressPolicy& policy) {
    auto url = platform::http::Url::parse(text);
    if (!url || url->host.empty()) throw URLSafetyError::noHost();
    std::string_view host = withoutBrackets(url->host);
    if (auto literal = literalAddress(host)) {
        if (!policy.allows(*literal)) throw URLSafetyError::privateHost(url->host);
        return {};
    }
    std::vector<IpAddress> resolved = policy.resolve(host);
    if (resolved.empty()) throw HttpError(HttpError::Code::cannotFindHost, std::string(host));
    std::vector<std::string> addresses;
    for (const IpAddress& address : resolved) {
        if (!policy.allows(address)) throw URLSafetyError::privateHost(url->host);
        addresses.push_back(address.text());
    }
    return addresses;
}

RedirectValidatingSession redirectValidatingSession() {
    return RedirectValidatingSession(std::make_shared<platform::http::CurlTransport>(), AddressPolicy::standard());
}

std::string boundedData(const std::string& url, std::int64_t maxBytes, double timeoutSeconds,
                        const std::optional<std::string>& userAgent, const RedirectValidatingSession& session,
                        std::stop_token stop) {
    return fetchBody(url, maxBytes, timeoutSeconds, userAgent, session, stop, false);
}

std::string boundedHeadData(const std::string& url, std::int64_t maxBytes, double timeoutSeconds,
                            const std::optional<std::string>& userAgent, const RedirectValidatingSession& session,
                            std::stop_token stop) {
    return fetchBody(url, maxBytes, timeoutSeconds, userAgent, session, stop, true);
}

std::string loggableURL(std::string_view url) { return platform::http::redactedURL(std::string(url)); }

}  // namespace quillary::URLSafety
