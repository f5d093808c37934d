#include "Platform/Unicode/DateTemplate.hpp"

#include <memory>

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

namespace platform::unicode {
namespace {

std::string toUTF8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

icu::UnicodeString patternFor(std::string_view dateTemplate, const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return icu::UnicodeString(u"yyyy-MM-dd HH:mm");
    const icu::UnicodeString skeleton = icu::UnicodeString::fromUTF8(
        icu::StringPiece(dateTemplate.data(), static_cast<int32_t>(dateTemplate.size())));
    icu::UnicodeString pattern = generator->getBestPattern(skeleton, status);
    if (U_FAILURE(status)) return icu::UnicodeString(u"yyyy-MM-dd HH:mm");
    return pattern;
}

}  // namespace

std::string formatDate(std::chrono::system_clock::time_point time, std::string_view dateTemplate) {
    const icu::Locale locale = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(patternFor(dateTemplate, locale), locale, status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        format = icu::SimpleDateFormat(icu::UnicodeString(u"yyyy-MM-dd HH:mm"), status);
    }
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    icu::UnicodeString out;
    format.format(static_cast<UDate>(millis), out);
    return toUTF8(out);
}

}  // namespace platform::unicode
