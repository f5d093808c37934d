#pragma once

#include <string>
#include <string_view>

// Phonetic codes for proper-noun matching: a left-to-right scan with context
// rules per letter, giving a primary and an alternate code over the letters
// A to Z and "0" (the TH sound). Codes are not cut to four characters.
namespace quillary::DoubleMetaphone {

struct Codes {
    std::string primary;
    std::string secondary;

    bool operator==(const Codes&) const = default;
};

// Diacritics are folded and everything but A to Z is dropped first, so a
// two-word name and the same words written together encode alike.
Codes encode(std::string_view text);

}  // namespace quillary::DoubleMetaphone
