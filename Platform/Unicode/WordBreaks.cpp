#include "Platform/Unicode/WordBreaks.hpp"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utf8.h>

#include "Platform/Unicode/ICUString.hpp"

namespace platform::unicode {

namespace {

// The UTF-8 byte offset of every UTF-16 index of the text, and of its end.
std::vector<std::size_t> utf8Offsets(std::string_view text) {
    std::vector<std::size_t> offsets;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t offset = 0; offset < length;) {
        const int32_t start = offset;
        UChar32 c = 0;
        U8_NEXT_OR_FFFD(bytes, offset, length, c);
        offsets.push_back(static_cast<std::size_t>(start));
        if (U16_LENGTH(c) == 2) offsets.push_back(static_cast<std::size_t>(start));
    }
    offsets.push_back(text.size());
    return offsets;
}

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> wordRanges(std::string_view text, const char* localeIdentifier) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale(localeIdentifier), status));
    if (U_FAILURE(status) || !words) return ranges;
    const icu::UnicodeString unicode = toICU(text);
    const std::vector<std::size_t> offsets = utf8Offsets(text);
    words->setText(unicode);
    int32_t start = words->first();
    for (int32_t end = words->next(); end != icu::BreakIterator::DONE; start = end, end = words->next()) {
        if (words->getRuleStatus() == UBRK_WORD_NONE) continue;
        ranges.emplace_back(offsets[static_cast<std::size_t>(start)], offsets[static_cast<std::size_t>(end)]);
    }
    return ranges;
}

}  // namespace platform::unicode
