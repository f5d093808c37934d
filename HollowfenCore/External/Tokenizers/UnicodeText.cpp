#include "HollowfenCore/External/Tokenizers/UnicodeText.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "HollowfenCore/External/Tokenizers/CharacterBoundaries.hpp"
#include "Platform/Unicode/UTF8.hpp"

namespace hollowfen::tokenizers {

std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::size_t> bounds = characterBoundaries(text);
    std::vector<std::string_view> out;
    out.reserve(bounds.size());
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) out.push_back(text.substr(bounds[i], bounds[i + 1] - bounds[i]));
    return out;
}

char32_t firstScalar(std::string_view character) {
    if (character.empty()) return 0;
    int32_t offset = 0;
    UChar32 c = 0;
    U8_NEXT_OR_FFFD(reinterpret_cast<const uint8_t*>(character.data()), offset, static_cast<int32_t>(character.size()), c);
    return static_cast<char32_t>(c);
}

bool isChineseScalar(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x20000 && c <= 0x2A6DF) ||
           (c >= 0x2A700 && c <= 0x2CEAF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x2F800 && c <= 0x2FA1F);
}

bool isPunctuationScalar(char32_t scalar) {
    return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & U_GC_P_MASK) != 0;
}

std::string validUTF8(std::string_view text) {
    if (platform::unicode::isValidUTF8(text)) return std::string(text);
    return platform::unicode::repairedUTF8(text);
}

}  // namespace hollowfen::tokenizers
