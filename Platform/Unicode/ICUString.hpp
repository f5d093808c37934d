#pragma once

#include <string>
#include <string_view>

#include <unicode/unistr.h>

namespace platform::unicode {

// UTF-8 text as ICU's UTF-16 string and back; ill-formed bytes become U+FFFD.
inline icu::UnicodeString toICU(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

inline std::string fromICU(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace platform::unicode
