#include "Susurrant/Utilities/StringExtensions.hpp"

#include <unicode/uchar.h>

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Characters.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "Susurrant/Utilities/Constants.hpp"

namespace susurrant {

std::string trimmingSpecialTokenCharacters(std::string_view text) {
    const std::string& marks = Constants::specialTokenCharacters;
    std::size_t first = text.find_first_not_of(marks);
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(marks);
    return std::string(text.substr(first, last - first + 1));
}

std::string normalized(std::string_view text) {
    std::u32string kept;
    char32_t previous = 0;
    for (char32_t scalar : platform::unicode::scalars(platform::unicode::lowercased(text))) {
        if (scalar == U'-') scalar = U' ';
        if (u_ispunct(static_cast<UChar32>(scalar))) continue;
        if (scalar == U' ' && previous == U' ') continue;
        kept.push_back(scalar);
        previous = scalar;
    }
    return platform::unicode::trimmingWhitespaceAndNewlines(platform::unicode::utf8(kept));
}

}  // namespace susurrant
