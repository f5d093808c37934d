#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace quillary {

// One cookie as the login window's browser holds it.
struct HTTPCookie {
    std::string name;
    std::string value;
    std::string domain;  // as stored; a leading "." covers subdomains
    std::string path;
    bool isSecure = false;
    std::optional<std::chrono::system_clock::time_point> expiresDate;  // none: a session cookie

    bool operator==(const HTTPCookie&) const = default;
};

}  // namespace quillary
