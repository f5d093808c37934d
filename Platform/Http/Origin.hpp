#pragma once

#include <string>

#include "Platform/Http/Url.hpp"

namespace platform::http {

// Same scheme, host (without case) and port: where a credential may go.
bool sameOrigin(const Url& left, const Url& right);
// 301, 302, 303, 307 and 308, the answers whose Location a client follows.
bool isRedirectStatus(int status);
// The address without user information, query or fragment, for logs and errors.
std::string redactedURL(const std::string& url);

}  // namespace platform::http
