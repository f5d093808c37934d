#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::http {

// An absolute address taken apart by libcurl's RFC 3986 parser. An IPv6 host
// keeps its square brackets, as the parser reports it.
struct Url {
    std::string scheme;  // lower case
    std::string host;
    int port = 0;        // the explicit port, else the scheme's default (0 when unknown)
    std::string path;

    static std::optional<Url> parse(std::string_view text);
};

// `reference` (absolute or relative, as in a Location header) resolved
// against `base`; nothing when the result is not a valid address.
std::optional<std::string> resolveReference(std::string_view base, std::string_view reference);

// The decoded local path of a file:// address; nothing for other addresses.
std::optional<std::filesystem::path> filePathFromURL(std::string_view text);
// The file:// address of an absolute path, every byte a URL path may not
// carry as it is percent-escaped; filePathFromURL reads it back.
std::string fileURLText(const std::filesystem::path& absolutePath);

}  // namespace platform::http
