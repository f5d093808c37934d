#pragma once

#include <memory>
#include <stop_token>

#include "Platform/Http/HttpTransport.hpp"
#include "QuillaryCore/Security/AddressPolicy.hpp"

namespace quillary {

// Every outgoing request goes through one of these. Each hop's host is
// checked against the address policy and the checked addresses are pinned
// for the connection, so a second DNS answer cannot send the request
// elsewhere. A redirect is followed only when its target passes the same
// check, and then none of its body is read; otherwise the redirect answer
// itself is the result, its body bounded by the caller's handlers like any.
class RedirectValidatingSession {
public:
    static constexpr int maxRedirects = 10;
    static constexpr double defaultResourceTimeoutSeconds = 3600;

    RedirectValidatingSession(std::shared_ptr<platform::http::HttpTransport> transport,
                              std::shared_ptr<const AddressPolicy> policy,
                              double resourceTimeoutSeconds = defaultResourceTimeoutSeconds);

    // Throws URLSafetyError when the first host is refused, HttpError for
    // transport failures and too many redirects, platform::concurrency::CancelledError.
    platform::http::HttpResponseHead fetch(platform::http::HttpRequest request,
                                           const platform::http::HttpHandlers& handlers,
                                           std::stop_token stop = {}) const;

    const AddressPolicy& policy() const { return *policy_; }
    double resourceTimeoutSeconds() const { return resourceTimeoutSeconds_; }

private:
    std::shared_ptr<platform::http::HttpTransport> transport_;
    std::shared_ptr<const AddressPolicy> policy_;
    double resourceTimeoutSeconds_;
};

}  // namespace quillary
