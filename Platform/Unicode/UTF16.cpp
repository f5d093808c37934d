#include "Platform/Unicode/UTF16.hpp"

#include <unicode/unistr.h>

namespace platform::unicode {

std::u16string toUTF16(std::string_view text) {
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    return std::u16string(unicode.getBuffer(), static_cast<std::size_t>(unicode.length()));
}

std::string toUTF8(std::u16string_view text) {
    icu::UnicodeString unicode(false, text.data(), static_cast<int32_t>(text.size()));
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

}  // namespace platform::unicode
