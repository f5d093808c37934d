#include "Platform/Unicode/Whitespace.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace platform::unicode {
namespace {

bool isSpaceOrTab(UChar32 c) { return c == u'\t' || u_charType(c) == U_SPACE_SEPARATOR; }
bool isAnyWhitespace(UChar32 c) { return u_isUWhiteSpace(c) != 0; }

std::string trimming(std::string_view text, bool (*isTrimmed)(UChar32)) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !isTrimmed(c)) break;
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, 0, previous, c);
        if (c < 0 || !isTrimmed(c)) break;
        end = previous;
    }
    return std::string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

std::vector<std::string> splitting(std::string_view text, bool (*isSeparator)(UChar32)) {
    std::vector<std::string> pieces(1);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    for (int32_t offset = 0; offset < length;) {
        int32_t next = offset;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (c >= 0 && isSeparator(c)) {
            pieces.emplace_back();
        } else {
            pieces.back().append(text.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(next - offset)));
        }
        offset = next;
    }
    return pieces;
}

}  // namespace

std::string trimmingWhitespace(std::string_view text) { return trimming(text, isSpaceOrTab); }
std::string trimmingWhitespaceAndNewlines(std::string_view text) { return trimming(text, isAnyWhitespace); }
bool isBlank(std::string_view text) { return trimmingWhitespace(text).empty(); }

std::vector<std::string> splitAtWhitespace(std::string_view text) { return splitting(text, isAnyWhitespace); }
std::vector<std::string> splitAtBlanks(std::string_view text) { return splitting(text, isSpaceOrTab); }

}  // namespace platform::unicode
