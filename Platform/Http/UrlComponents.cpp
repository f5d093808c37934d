#include "Platform/Http/UrlComponents.hpp"

#include <cctype>

namespace platform::http {
namespace {

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

bool hasOnlyURLCharacters(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c == 0x7F) return false;
        if (std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos) return false;
        if (c == '%' && (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))) return false;
    }
    return true;
}

std::optional<std::string> schemeOf(std::string_view text) {
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
    for (char c : text.substr(0, colon)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    return std::string(text.substr(0, colon));
}

std::string hostOf(std::string_view authority) {
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (authority.starts_with("[")) {
        auto close = authority.find(']');
        return std::string(authority.substr(0, close == std::string_view::npos ? authority.size() : close + 1));
    }
    return percentDecoded(authority.substr(0, authority.find(':')));
}

bool isQueryValueSafe(unsigned char c) {
    return std::isalnum(c) || std::string_view("-._~!$'()*,;:@/?").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::optional<UrlComponents> UrlComponents::parse(std::string_view text) {
    if (!hasOnlyURLCharacters(text)) return std::nullopt;
    UrlComponents parts;
    std::string_view rest = text;
    if (auto fragment = rest.find('#'); fragment != std::string_view::npos) {
        parts.fragment = std::string(rest.substr(fragment + 1));
        rest = rest.substr(0, fragment);
    }
    if (auto query = rest.find('?'); query != std::string_view::npos) {
        parts.query = std::string(rest.substr(query + 1));
        rest = rest.substr(0, query);
    }
    if (auto scheme = schemeOf(rest)) {
        parts.scheme = scheme;
        rest.remove_prefix(scheme->size() + 1);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        std::size_t end = rest.find('/');
        parts.host = hostOf(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    parts.path = std::string(rest);
    return parts;
}

std::vector<QueryItem> UrlComponents::queryItems() const {
    std::vector<QueryItem> items;
    if (!query) return items;
    std::string_view rest = *query;
    while (true) {
        std::size_t end = rest.find('&');
        std::string_view pair = rest.substr(0, end);
        std::size_t equals = pair.find('=');
        QueryItem item{percentDecoded(pair.substr(0, equals)), std::nullopt};
        if (equals != std::string_view::npos) item.value = percentDecoded(pair.substr(equals + 1));
        items.push_back(std::move(item));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return items;
}

std::optional<QueryItem> UrlComponents::firstQueryItem(std::string_view name) const {
    for (auto& item : queryItems()) {
        if (item.name == name) return item;
    }
    return std::nullopt;
}

std::string percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2])) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

namespace {

std::string percentEncoded(std::string_view text, bool keepEquals) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (isQueryValueSafe(u) || (keepEquals && c == '=')) {
            out += c;
        } else {
            out += '%';
            out += digits[u >> 4];
            out += digits[u & 0xF];
        }
    }
    return out;
}

}  // namespace

std::string percentEncodedQueryValue(std::string_view text) { return percentEncoded(text, true); }

std::string encodedQuery(const std::vector<QueryItem>& items) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += '&';
        out += percentEncoded(item.name, false);
        if (item.value) out += '=' + percentEncodedQueryValue(*item.value);
    }
    return out;
}

}  // namespace platform::http
