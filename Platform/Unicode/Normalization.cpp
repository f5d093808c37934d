#include "Platform/Unicode/Normalization.hpp"

#include "Platform/Unicode/ICUString.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

namespace platform::unicode {
namespace {

enum class Form { nfc, nfd, nfkc, nfkd };

// The ICU normalizers are process-wide singletons; they only fail when the
// ICU data is missing, and then the text is returned unchanged.
icu::UnicodeString normalized(const icu::UnicodeString& text, Form form) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = nullptr;
    switch (form) {
        case Form::nfc: normalizer = icu::Normalizer2::getNFCInstance(status); break;
        case Form::nfd: normalizer = icu::Normalizer2::getNFDInstance(status); break;
        case Form::nfkc: normalizer = icu::Normalizer2::getNFKCInstance(status); break;
        case Form::nfkd: normalizer = icu::Normalizer2::getNFKDInstance(status); break;
    }
    if (U_FAILURE(status) || normalizer == nullptr) return text;
    icu::UnicodeString out = normalizer->normalize(text, status);
    return U_FAILURE(status) ? text : out;
}

}  // namespace

std::string nfc(std::string_view text) { return fromICU(normalized(toICU(text), Form::nfc)); }
std::string nfd(std::string_view text) { return fromICU(normalized(toICU(text), Form::nfd)); }
std::string nfkc(std::string_view text) { return fromICU(normalized(toICU(text), Form::nfkc)); }
std::string nfkd(std::string_view text) { return fromICU(normalized(toICU(text), Form::nfkd)); }

std::string foldDiacritics(std::string_view text) {
    icu::UnicodeString decomposed = normalized(toICU(text), Form::nfd);
    icu::UnicodeString kept;
    for (int32_t i = 0; i < decomposed.length();) {
        UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) kept.append(c);
        i += U16_LENGTH(c);
    }
    return fromICU(normalized(kept, Form::nfc));
}

}  // namespace platform::unicode
