#include "QuillaryCore/OCR/OCRExtraction.hpp"

#include <algorithm>

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/LinkDetector.hpp"
#include "Platform/Unicode/Regex.hpp"

namespace quillary::OCRExtraction {
namespace {

void appendOnce(std::vector<std::string>& list, std::string value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(std::move(value));
}

std::vector<std::string> matchesOf(const char* pattern, std::string_view text, size_t group) {
    std::vector<std::string> found;
    try {
        const platform::unicode::Regex regex(pattern);
        for (const auto& match : regex.allMatches(text)) {
            if (group < match.groups.size() && match.groups[group]) {
                appendOnce(found, platform::unicode::lowercased(*match.groups[group]));
            }
        }
    } catch (const platform::unicode::RegexError&) {
        return {};
    }
    return found;
}

}  // namespace

std::vector<std::string> hashtags(std::string_view text) {
    return matchesOf(R"((?<!\w)#([A-Za-z0-9_]{1,100}))", text, 1);
}

std::vector<std::string> mentions(std::string_view text) { return matchesOf(R"(@[A-Za-z0-9._]{2,30})", text, 0); }

std::vector<std::string> urls(std::string_view text) {
    std::vector<std::string> found;
    try {
        for (std::string& link : platform::unicode::detectLinks(text)) {
            if (link.starts_with("http://") || link.starts_with("https://")) appendOnce(found, std::move(link));
        }
    } catch (const platform::unicode::RegexError&) {
        return {};
    }
    return found;
}

}  // namespace quillary::OCRExtraction
