#include "TidewaterAudio/Shared/Download/HubSession.hpp"

#include <strings.h>

#include <algorithm>

#include "Platform/Http/HttpError.hpp"
#include "Platform/Http/Origin.hpp"
#include "Platform/Http/Url.hpp"
#include "TidewaterAudio/Shared/Download/DownloadError.hpp"
#include "TidewaterAudio/Shared/Download/HFClient.hpp"

namespace tidewater {
namespace {

using platform::http::HttpHandlers;
using platform::http::HttpRequest;
using platform::http::HttpResponseHead;
using platform::http::Url;


void dropAuthorization(HttpRequest& request) {
    std::erase_if(request.headers, [](const auto& header) {
        return ::strcasecmp(header.first.c_str(), "Authorization") == 0;
    });
}

std::string proxyFor(const Url& url, const std::optional<ModelRegistry::ProxySettings>& proxies) {
    if (!proxies) return "";
    const auto& proxy = url.scheme == "https" ? proxies->https : proxies->http;
    return proxy ? proxy->host + ":" + std::to_string(proxy->port) : "";
}

}  // namespace

HubSession::HubSession(std::shared_ptr<platform::http::HttpTransport> transport,
                       std::shared_ptr<const HubOriginPolicy> policy, std::shared_ptr<const HubClock> clock,
                       std::optional<ModelRegistry::ProxySettings> proxies, Limits limits)
    : transport_(std::move(transport)),
      policy_(std::move(policy)),
      clock_(std::move(clock)),
      proxies_(std::move(proxies)),
      limits_(limits) {}

void HubSession::checkAddress(const std::string& url) const {
    const auto parsed = Url::parse(url);
    if (!parsed) throw DownloadError::refusedURL(platform::http::redactedURL(url), "it is not a valid address");
    if (parsed->scheme == "https") return;
    if (parsed->scheme == "http" && policy_->allowsPlainHttp(*parsed)) return;
    throw DownloadError::refusedURL(platform::http::redactedURL(url),
                                    "models are fetched over https only; point the registry at an https address");
}

bool HubSession::isHubOrigin(const std::string& url) const {
    const auto target = Url::parse(url);
    const auto hub = Url::parse(ModelRegistry::baseURL());
    if (!target || !hub || !platform::http::sameOrigin(*target, *hub)) return false;
    return target->scheme == "https" || policy_->allowsPlainHttp(*target);
}

HttpRequest HubSession::prepareHop(const HttpRequest& request, Credentials credentials) const {
    checkAddress(request.url);
    HttpRequest hop = request;
    dropAuthorization(hop);
    if (credentials == Credentials::hubToken && isHubOrigin(hop.url)) {
        if (const auto token = HFClient::huggingFaceToken()) hop.headers.emplace_back("Authorization", "Bearer " + *token);
    }
    hop.proxy = proxyFor(*Url::parse(hop.url), proxies_);
    hop.resourceTimeoutSeconds = 0;
    return hop;
}

HttpResponseHead HubSession::send(HttpRequest request, const HttpHandlers& handlers, Credentials credentials,
                                  std::stop_token stop) const {
    for (int hop = 0; hop <= maxRedirects; ++hop) {
        bool redirecting = false;
        HttpHandlers hopHandlers;
        hopHandlers.onHead = [&](const HttpResponseHead& head) {
            redirecting = platform::http::isRedirectStatus(head.status) && platform::http::headerValue(head.headers, "Location");
            if (!redirecting && handlers.onHead) handlers.onHead(head);
        };
        hopHandlers.onBody = [&](std::string_view bytes) {
            if (redirecting) return false;
            return handlers.onBody ? handlers.onBody(bytes) : true;
        };
        const HttpResponseHead head = transport_->perform(prepareHop(request, credentials), hopHandlers, stop);
        if (!redirecting) return head;
        const auto next = platform::http::resolveReference(request.url, *platform::http::headerValue(head.headers, "Location"));
        if (!next) throw DownloadError::refusedURL(platform::http::redactedURL(request.url), "it redirects to an invalid address");
        request.url = *next;
    }
    throw platform::http::HttpError(platform::http::HttpError::Code::tooManyRedirects, platform::http::redactedURL(request.url));
}

HubSession::Reply HubSession::fetch(HttpRequest request, Credentials credentials, const std::string& description,
                                    std::stop_token stop) const {
    Reply reply;
    HttpHandlers handlers;
    handlers.onBody = [&](std::string_view bytes) {
        if (static_cast<std::int64_t>(reply.body.size() + bytes.size()) > limits_.maxInMemoryBytes) {
            throw DownloadError::tooLarge(description, limits_.maxInMemoryBytes);
        }
        reply.body.append(bytes);
        return true;
    };
    reply.head = send(std::move(request), handlers, credentials, stop);
    return reply;
}

}  // namespace tidewater
