#include "HollowfenCore/External/Tokenizers/CharacterBoundaries.hpp"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace hollowfen::tokenizers {
namespace {

std::size_t scalarLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

// Below U+0300 no scalar joins its neighbour except CR before LF, so such
// text (all byte-level text among it) needs no break iterator.
bool eachScalarStandsAlone(std::string_view text) {
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0xCC || byte == '\r') return false;
    }
    return true;
}

std::vector<std::size_t> scalarBoundaries(std::string_view text) {
    std::vector<std::size_t> out;
    out.reserve(text.size() + 1);
    for (std::size_t offset = 0; offset < text.size(); offset += scalarLength(static_cast<unsigned char>(text[offset]))) {
        out.push_back(offset);
    }
    out.push_back(text.size());
    return out;
}

const icu::BreakIterator* prototype() {
    static const std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return iterator.get();
}

std::vector<std::size_t> clusterBoundaries(std::string_view text) {
    const icu::BreakIterator* base = prototype();
    if (base == nullptr) return scalarBoundaries(text);
    std::unique_ptr<icu::BreakIterator> breaks(base->clone());
    icu::UnicodeString units = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    breaks->setText(units);
    // Walk the UTF-8 and UTF-16 forms side by side to turn unit offsets into byte offsets.
    std::vector<std::size_t> out;
    std::size_t byte = 0;
    int32_t unit = 0;
    for (int32_t next = breaks->first(); next != icu::BreakIterator::DONE; next = breaks->next()) {
        while (unit < next && byte < text.size()) {
            std::size_t length = scalarLength(static_cast<unsigned char>(text[byte]));
            byte += length;
            unit += length == 4 ? 2 : 1;
        }
        out.push_back(byte);
    }
    if (out.empty() || out.back() != text.size()) out.push_back(text.size());
    return out;
}

}  // namespace

std::vector<std::size_t> characterBoundaries(std::string_view text) {
    if (text.empty()) return {0};
    return eachScalarStandsAlone(text) ? scalarBoundaries(text) : clusterBoundaries(text);
}

}  // namespace hollowfen::tokenizers
