#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::http {

struct QueryItem {
    std::string name;
    std::optional<std::string> value;  // absent for "name" without "="
    bool operator==(const QueryItem&) const = default;
};

// A URL or relative reference taken apart the RFC 3986 way, without
// resolving or normalising anything. A text without "//" after its scheme
// has no host: "example.com/a" is all path.
struct UrlComponents {
    std::optional<std::string> scheme;
    std::optional<std::string> host;  // percent-decoded, user and port removed
    std::string path;                 // as written
    std::optional<std::string> query;     // as written, without "?"
    std::optional<std::string> fragment;  // as written, without "#"

    // Nothing for a text holding blanks, control characters, characters that
    // URLs never carry unescaped, or a broken percent escape.
    static std::optional<UrlComponents> parse(std::string_view text);

    // The query split at "&", each name and value percent-decoded ("+" stays).
    std::vector<QueryItem> queryItems() const;
    // The first item of that exact name; nothing when there is none.
    std::optional<QueryItem> firstQueryItem(std::string_view name) const;
};

std::string percentDecoded(std::string_view text);
// Escapes everything but unreserved characters and the sub-delimiters that
// are safe inside a query value ("&", "+", "#" and "=" among the escaped).
std::string percentEncodedQueryValue(std::string_view text);
// "name=value&name=value" with both sides encoded.
std::string encodedQuery(const std::vector<QueryItem>& items);

}  // namespace platform::http
