#include "Platform/Unicode/LinkDetector.hpp"

#include <algorithm>

#include "Platform/Unicode/Regex.hpp"

namespace platform::unicode {
namespace {

constexpr std::string_view kTrailingPunctuation = ".,;:!?'\"";

// Drops trailing punctuation and closing brackets that have no opening
// partner inside the link, as in "(see https://x.org/a)".
std::string trimLinkEnd(std::string link) {
    while (!link.empty()) {
        char last = link.back();
        if (kTrailingPunctuation.find(last) != std::string_view::npos) {
            link.pop_back();
            continue;
        }
        char opening = last == ')' ? '(' : last == ']' ? '[' : last == '}' ? '{' : '\0';
        if (opening != '\0' && std::count(link.begin(), link.end(), opening) < std::count(link.begin(), link.end(), last)) {
            link.pop_back();
            continue;
        }
        break;
    }
    return link;
}

}  // namespace

std::vector<std::string> detectLinks(std::string_view text) {
    static const Regex pattern(
        R"((?<![\w@.])(?:[A-Za-z][A-Za-z0-9+.\-]*://[^\s<>"]+|www\.[^\s<>"]+|[A-Za-z0-9._%+\-]+@[A-Za-z0-9.\-]+\.[A-Za-z]{2,}))");
    std::vector<std::string> links;
    for (const RegexMatch& match : pattern.allMatches(text)) {
        std::string link = trimLinkEnd(*match.groups[0]);
        if (link.empty()) continue;
        if (link.find("://") == std::string::npos) {
            link = link.starts_with("www.") ? "http://" + link : "mailto:" + link;
        }
        links.push_back(std::move(link));
    }
    return links;
}

}  // namespace platform::unicode
