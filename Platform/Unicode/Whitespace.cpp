#include "Platform/Unicode/Whitespace.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace platform::unicode {
namespace {

// One code point of `text` at `offset`: its value and where the next starts.
// Ill-formed bytes read as one non-space character each.
struct CodePoint {
    UChar32 value;
    std::size_t next;
};

CodePoint codePointAt(std::string_view text, std::size_t offset) {
    int32_t index = static_cast<int32_t>(offset);
    UChar32 value = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), index, static_cast<int32_t>(text.size()), value);
    return {value, static_cast<std::size_t>(index)};
}

bool isSpace(UChar32 value) { return value >= 0 && u_isUWhiteSpace(value); }

}  // namespace

std::string trimmedWhitespace(std::string_view text) {
    std::size_t begin = text.size();
    std::size_t end = 0;
    for (std::size_t offset = 0; offset < text.size();) {
        CodePoint point = codePointAt(text, offset);
        if (!isSpace(point.value)) {
            if (begin == text.size()) begin = offset;
            end = point.next;
        }
        offset = point.next;
    }
    if (begin >= end) return {};
    return std::string(text.substr(begin, end - begin));
}

std::vector<std::string> splitAtWhitespace(std::string_view text) {
    std::vector<std::string> pieces(1);
    for (std::size_t offset = 0; offset < text.size();) {
        CodePoint point = codePointAt(text, offset);
        if (isSpace(point.value)) {
            pieces.emplace_back();
        } else {
            pieces.back().append(text.substr(offset, point.next - offset));
        }
        offset = point.next;
    }
    return pieces;
}

}  // namespace platform::unicode
