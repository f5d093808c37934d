#include "QuillaryCore/Text/StringPieces.hpp"

#include "Platform/Unicode/Characters.hpp"

namespace quillary::StringPieces {

std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        size_t found = separator.empty() ? std::string_view::npos : text.find(separator, start);
        if (found == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, found - start));
        start = found + separator.size();
    }
}

std::string join(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) out += separator;
        out += pieces[i];
    }
    return out;
}

std::string trim(std::string_view text, std::string_view characters) {
    size_t begin = text.find_first_not_of(characters);
    if (begin == std::string_view::npos) return {};
    size_t end = text.find_last_not_of(characters);
    return std::string(text.substr(begin, end - begin + 1));
}

std::string trimWhitespaceAndNewlines(std::string_view text) {
    std::u32string scalars = platform::unicode::scalars(text);
    size_t begin = 0;
    size_t end = scalars.size();
    while (begin < end && platform::unicode::isWhitespaceScalar(scalars[begin])) ++begin;
    while (end > begin && platform::unicode::isWhitespaceScalar(scalars[end - 1])) --end;
    return platform::unicode::utf8(std::u32string_view(scalars).substr(begin, end - begin));
}

std::string replaceAll(std::string_view text, std::string_view target, std::string_view replacement) {
    if (target.empty()) return std::string(text);
    return join(split(text, target), replacement);
}

}  // namespace quillary::StringPieces
