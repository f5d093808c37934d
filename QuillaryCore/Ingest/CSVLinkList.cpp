#include "QuillaryCore/Ingest/CSVLinkList.hpp"

namespace quillary {

namespace {

// Line feed, vertical tab, form feed, carriage return, next line, and the
// Unicode line and paragraph separators.
bool lineBreakAt(std::string_view text, std::size_t index, std::size_t& length) {
    const unsigned char byte = static_cast<unsigned char>(text[index]);
    if (byte >= 0x0A && byte <= 0x0D) {
        length = 1;
        return true;
    }
    const std::string_view rest = text.substr(index);
    if (rest.starts_with("\xC2\x85")) {
        length = 2;
        return true;
    }
    if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) {
        length = 3;
        return true;
    }
    return false;
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    for (std::size_t index = 0; index < text.size();) {
        std::size_t length = 0;
        if (lineBreakAt(text, index, length)) {
            result.push_back(text.substr(start, index - start));
            index += length;
            start = index;
        } else {
            ++index;
        }
    }
    result.push_back(text.substr(start));
    return result;
}

std::string_view trimmed(std::string_view text, std::string_view characters) {
    const std::size_t first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

constexpr std::string_view spacesAndTabs = " \t";

}  // namespace

std::vector<std::string> CSVLinkList::parse(std::string_view text) {
    std::vector<std::string> links;
    for (std::string_view rawLine : lines(text)) {
        const std::string_view line = trimmed(rawLine, spacesAndTabs);
        if (line.empty() || line.starts_with("#")) continue;
        std::string_view field = line.substr(0, line.find(','));
        field = trimmed(trimmed(trimmed(field, spacesAndTabs), "\""), spacesAndTabs);
        if (!field.empty()) links.emplace_back(field);
    }
    return links;
}

}  // namespace quillary
