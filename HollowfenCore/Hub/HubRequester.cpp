#include "HollowfenCore/Hub/HubRequester.hpp"

#include <strings.h>

#include <fmt/format.h>

#include "HollowfenCore/Hub/HubError.hpp"
#include "Platform/Http/HttpError.hpp"

namespace hollowfen {
namespace {

using platform::http::HttpResponseHead;
using platform::http::Url;

bool isRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

[[noreturn]] void throwForStatus(const HttpResponseHead& head) {
    if (head.status == 401 || head.status == 403) {
        throw HubError(HubError::Kind::authorizationRequired,
                       fmt::format("The hub refused access to {} (HTTP {}). Check the access token.", head.url,
                                   head.status));
    }
    if (head.status == 404) {
        throw HubError(HubError::Kind::fileNotFound, fmt::format("The hub has nothing at {} (HTTP 404).", head.url));
    }
    throw HubError(HubError::Kind::httpStatus,
                   fmt::format("The hub answered {} with HTTP {}. Try again later.", head.url, head.status));
}

}  // namespace

HubRequester::HubRequester(std::string endpoint, std::optional<std::string> token,
                           std::shared_ptr<platform::http::HttpTransport> transport,
                           std::shared_ptr<const HubEndpointPolicy> policy)
    : endpoint_(std::move(endpoint)), token_(std::move(token)), transport_(std::move(transport)),
      policy_(std::move(policy)) {
    while (!endpoint_.empty() && endpoint_.back() == '/') endpoint_.pop_back();
}

Url HubRequester::checkedUrl(const std::string& url) const {
    auto parsed = Url::parse(url);
    if (!parsed || !policy_->allows(*parsed)) {
        throw HubError(HubError::Kind::insecureEndpoint,
                       fmt::format("The hub address {} is not an https address; nothing was sent to it.", url));
    }
    return *parsed;
}

bool HubRequester::isEndpointOrigin(const Url& url) const {
    auto endpoint = Url::parse(endpoint_);
    return endpoint && endpoint->scheme == url.scheme && ::strcasecmp(endpoint->host.c_str(), url.host.c_str()) == 0 && endpoint->port == url.port;
}

HttpResponseHead HubRequester::get(const std::string& url,
                                   const std::function<void(const HttpResponseHead&)>& onHead,
                                   const std::function<void(std::string_view)>& onBody, std::stop_token stop) const {
    checkedUrl(endpoint_);
    std::string current = url;
    for (int hop = 0;; ++hop) {
        const Url hopUrl = checkedUrl(current);
        platform::http::HttpRequest request;
        request.url = current;
        if (token_ && !token_->empty() && isEndpointOrigin(hopUrl)) {
            request.headers.emplace_back("Authorization", "Bearer " + *token_);
        }
        bool passBody = false;
        platform::http::HttpHandlers handlers{
            [&](const HttpResponseHead& head) {
                passBody = head.status >= 200 && head.status < 300;
                if (passBody && onHead) onHead(head);
            },
            [&](std::string_view bytes) {
                if (passBody && onBody) onBody(bytes);
                return true;
            },
        };
        HttpResponseHead head = transport_->perform(request, handlers, stop);
        if (head.status >= 200 && head.status < 300) return head;
        auto location = platform::http::headerValue(head.headers, "Location");
        if (!isRedirect(head.status) || !location) throwForStatus(head);
        if (hop >= maxRedirects) throw platform::http::HttpError(platform::http::HttpError::Code::tooManyRedirects);
        auto next = platform::http::resolveReference(current, *location);
        if (!next) throwForStatus(head);
        current = *next;
    }
}

}  // namespace hollowfen
