#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "QuillaryCore/Security/AddressPolicy.hpp"
#include "QuillaryCore/Security/RedirectValidatingSession.hpp"
#include "QuillaryCore/Security/URLSafetyError.hpp"

// The gate of every outgoing web request: which addresses may be fetched,
// the session that checks every redirect, and GETs bounded in size.
namespace quillary::URLSafety {

inline constexpr std::int64_t maxFeedBytes = 52'428'800;
inline constexpr std::int64_t maxMP3Bytes = 2'147'483'648;

// The input unchanged when it may be fetched: http or https, a host, and
// (unless `allowPrivate`) a host the policy allows, by literal or by every
// address it resolves to. Throws URLSafetyError. Blocks during a lookup.
std::string safeURL(const std::string& text, bool allowPrivate,
                    const AddressPolicy& policy = *AddressPolicy::standard());
// A name that does not resolve is not private.
bool isPrivateHost(std::string_view host, const AddressPolicy& policy = *AddressPolicy::standard());
// The checked addresses to connect to for the address's host; empty for a
// numeric host, which needs no lookup. Throws URLSafetyError when the policy
// refuses one of them, HttpError cannotFindHost when the name does not resolve.
std::vector<std::string> addressesToPin(const std::string& url, const AddressPolicy& policy);

// The address as it may be logged or shown: user name, password, query and
// fragment can all carry secrets (signed tokens, passwords), so only the
// scheme, host, port and path are kept.
std::string loggableURL(std::string_view url);

// The production session: libcurl, the standard policy, a 3,600-second bound
// on each transfer.
RedirectValidatingSession redirectValidatingSession();

// The body of a GET; HttpError dataLengthExceedsMaximum when the announced
// length or the bytes received pass `maxBytes`. The status is not examined.
std::string boundedData(const std::string& url, std::int64_t maxBytes, double timeoutSeconds,
                        const std::optional<std::string>& userAgent, const RedirectValidatingSession& session,
                        std::stop_token stop = {});
// At most the first `maxBytes` bytes of the body of a GET; never a size error.
std::string boundedHeadData(const std::string& url, std::int64_t maxBytes, double timeoutSeconds,
                            const std::optional<std::string>& userAgent, const RedirectValidatingSession& session,
                            std::stop_token stop = {});

}  // namespace quillary::URLSafety
