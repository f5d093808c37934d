#include "Platform/Unicode/Characters.hpp"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "Platform/Unicode/CaseMapping.hpp"

namespace platform::unicode {
namespace {

char32_t firstScalar(std::string_view text) {
    if (text.empty()) return 0;
    int32_t offset = 0;
    UChar32 c = 0;
    U8_NEXT_OR_FFFD(reinterpret_cast<const uint8_t*>(text.data()), offset, static_cast<int32_t>(text.size()), c);
    return static_cast<char32_t>(c);
}

int8_t category(char32_t scalar) { return u_charType(static_cast<UChar32>(scalar)); }

}  // namespace

std::u32string scalars(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t offset = 0; offset < length;) {
        UChar32 c = 0;
        U8_NEXT_OR_FFFD(bytes, offset, length, c);
        out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

void appendUTF8(std::string& out, char32_t scalar) {
    uint8_t buffer[4];
    int32_t length = 0;
    UBool failed = false;
    U8_APPEND(buffer, length, 4, static_cast<UChar32>(scalar), failed);
    if (failed) {
        out += "\xEF\xBF\xBD";
        return;
    }
    out.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
}

std::string utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) appendUTF8(out, c);
    return out;
}

std::vector<std::string> graphemeClusters(std::string_view text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    icu::UnicodeString input =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        // Without break data every scalar stands alone.
        for (char32_t c : scalars(text)) out.push_back(utf8(std::u32string_view(&c, 1)));
        return out;
    }
    breaks->setText(input);
    int32_t start = breaks->first();
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next()) {
        std::string piece;
        input.tempSubStringBetween(start, end).toUTF8String(piece);
        out.push_back(std::move(piece));
    }
    return out;
}

std::size_t graphemeCount(std::string_view text) {
    if (text.empty()) return 0;
    icu::UnicodeString input =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return scalars(text).size();
    breaks->setText(input);
    std::size_t count = 0;
    breaks->first();
    while (breaks->next() != icu::BreakIterator::DONE) ++count;
    return count;
}

bool isLetter(std::string_view character) {
    return !character.empty() && u_hasBinaryProperty(static_cast<UChar32>(firstScalar(character)), UCHAR_ALPHABETIC);
}

bool isNumber(std::string_view character) {
    return !character.empty() &&
           u_getIntPropertyValue(static_cast<UChar32>(firstScalar(character)), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isWhitespace(std::string_view character) {
    return !character.empty() && isWhitespaceScalar(firstScalar(character));
}

bool isUppercase(std::string_view character) {
    if (character.empty()) return false;
    std::u32string all = scalars(character);
    if (all.size() == 1 && u_hasBinaryProperty(static_cast<UChar32>(all[0]), UCHAR_UPPERCASE)) return true;
    return uppercased(character) == character && lowercased(character) != character;
}

bool isLetterScalar(char32_t scalar) { return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & U_GC_L_MASK) != 0; }
bool isMarkScalar(char32_t scalar) { return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & U_GC_M_MASK) != 0; }
bool isNumberScalar(char32_t scalar) { return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & U_GC_N_MASK) != 0; }
bool isConnectorScalar(char32_t scalar) { return category(scalar) == U_CONNECTOR_PUNCTUATION; }
bool isWhitespaceScalar(char32_t scalar) {
    return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_WHITE_SPACE);
}

bool isLetterMarkOrNumberScalar(char32_t scalar) {
    return isLetterScalar(scalar) || isMarkScalar(scalar) || isNumberScalar(scalar);
}

std::string graphemePrefix(std::string_view text, std::size_t count) {
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    std::string out;
    if (U_FAILURE(status)) {
        // Without break data, code points are the closest safe unit.
        unicode.tempSubString(0, unicode.moveIndex32(0, static_cast<int32_t>(count))).toUTF8String(out);
        return out;
    }
    breaks->setText(unicode);
    int32_t end = breaks->first();
    for (std::size_t taken = 0; taken < count; ++taken) {
        int32_t next = breaks->next();
        if (next == icu::BreakIterator::DONE) break;
        end = next;
    }
    unicode.tempSubString(0, end).toUTF8String(out);
    return out;
}

bool isControlScalar(char32_t scalar) { return category(scalar) == U_CONTROL_CHAR; }

}  // namespace platform::unicode
