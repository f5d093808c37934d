#include "QuillaryCore/Security/RedirectValidatingSession.hpp"

#include <chrono>
#include <optional>

#include "Platform/Http/HttpError.hpp"
#include "Platform/Http/Url.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"

namespace quillary {
namespace {

using platform::http::HttpError;
using platform::http::HttpRequest;
using platform::http::HttpResponseHead;

bool isRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

struct Hop {
    int status = 0;
    std::string url;
    std::vector<std::string> addresses;
};

// Thrown from the head handler of a redirect that will be followed: the
// transfer ends at the head, so none of the redirect's body is read.
struct FollowRedirect {};

// The redirect's target with its checked addresses, or nothing when it may
// not be followed.
std::optional<Hop> acceptableRedirect(const HttpResponseHead& head, const std::string& from, const AddressPolicy& policy) {
    if (!isRedirect(head.status)) return std::nullopt;
    auto location = platform::http::headerValue(head.headers, "Location");
    if (!location) return std::nullopt;
    auto target = platform::http::resolveReference(from, *location);
    if (!target) return std::nullopt;
    try {
        URLSafety::safeURL(*target, false, policy);
        return Hop{head.status, *target, URLSafety::addressesToPin(*target, policy)};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

HttpRequest redirected(HttpRequest request, Hop hop) {
    request.url = std::move(hop.url);
    request.pinnedAddresses = std::move(hop.addresses);
    bool becomesGet = hop.status == 303 || ((hop.status == 301 || hop.status == 302) && request.method == "POST");
    if (becomesGet) {
        request.method = "GET";
        request.body.clear();
    }
    return request;
}

}  // namespace

RedirectValidatingSession::RedirectValidatingSession(std::shared_ptr<platform::http::HttpTransport> transport,
                                                     std::shared_ptr<const AddressPolicy> policy,
                                                     double resourceTimeoutSeconds)
    : transport_(std::move(transport)), policy_(std::move(policy)), resourceTimeoutSeconds_(resourceTimeoutSeconds) {}

HttpResponseHead RedirectValidatingSession::fetch(HttpRequest request, const platform::http::HttpHandlers& handlers,
                                                  std::stop_token stop) const {
    using Clock = std::chrono::steady_clock;
    double bound = resourceTimeoutSeconds_;
    if (request.resourceTimeoutSeconds > 0 && (bound <= 0 || request.resourceTimeoutSeconds < bound)) {
        bound = request.resourceTimeoutSeconds;
    }
    const auto start = Clock::now();
    request.pinnedAddresses = URLSafety::addressesToPin(request.url, *policy_);

    for (int hop = 0;; ++hop) {
        if (bound > 0) {
            double left = bound - std::chrono::duration<double>(Clock::now() - start).count();
            if (left <= 0) throw HttpError(HttpError::Code::timedOut);
            request.resourceTimeoutSeconds = left;
        }
        std::optional<Hop> next;
        platform::http::HttpHandlers hopHandlers{
            [&](const HttpResponseHead& head) {
                next = acceptableRedirect(head, request.url, *policy_);
                if (next) throw FollowRedirect{};
                if (handlers.onHead) handlers.onHead(head);
            },
            [&](std::string_view bytes) { return !handlers.onBody || handlers.onBody(bytes); },
        };
        try {
            return transport_->perform(request, hopHandlers, stop);
        } catch (const FollowRedirect&) {
            // A redirect is no failure: the next hop is checked and followed below.
        }
        if (hop >= maxRedirects) throw HttpError(HttpError::Code::tooManyRedirects);
        request = redirected(std::move(request), std::move(*next));
    }
}

}  // namespace quillary
