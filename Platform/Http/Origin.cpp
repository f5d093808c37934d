#include "Platform/Http/Origin.hpp"

#include <strings.h>

#include <algorithm>

namespace platform::http {

bool sameOrigin(const Url& left, const Url& right) {
    return left.scheme == right.scheme && ::strcasecmp(left.host.c_str(), right.host.c_str()) == 0 &&
           left.port == right.port;
}

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string redactedURL(const std::string& url) {
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) return url.substr(0, url.find_first_of("?#"));
    const std::size_t authorityStart = schemeEnd + 3;
    std::size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string::npos) authorityEnd = url.size();
    const std::size_t at = url.rfind('@', authorityEnd);
    const std::size_t hostStart = at != std::string::npos && at >= authorityStart ? at + 1 : authorityStart;
    const std::size_t pathEnd = std::min(url.find_first_of("?#", authorityEnd), url.size());
    return url.substr(0, authorityStart) + url.substr(hostStart, pathEnd - hostStart);
}

}  // namespace platform::http
