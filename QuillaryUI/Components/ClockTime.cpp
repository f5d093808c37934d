#include "QuillaryUI/Components/ClockTime.hpp"

#include <memory>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

namespace quillary::ui::ClockTime {
namespace {

UDate toUDate(std::chrono::system_clock::time_point date) {
    return double(std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
}

std::string formatted(const icu::DateFormat* format, std::chrono::system_clock::time_point date) {
    if (!format) return {};
    icu::UnicodeString text;
    format->format(toUDate(date), text);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

std::string fromTemplate(std::chrono::system_clock::time_point date, const std::string& localeID,
                         const char* skeleton) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(localeID.c_str());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status)) return {};
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    return formatted(&format, date);
}

}  // namespace

std::string string(std::chrono::system_clock::time_point date, const std::string& locale) {
    return fromTemplate(date, locale, "jmm");
}

std::string dayAndTime(std::chrono::system_clock::time_point date, const std::string& locale) {
    return fromTemplate(date, locale, "EEEjmm");
}

std::string dateAndTime(std::chrono::system_clock::time_point date, const std::string& locale) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMedium, icu::DateFormat::kShort, icu::Locale(locale.c_str())));
    return formatted(format.get(), date);
}

}  // namespace quillary::ui::ClockTime
