#include "Platform/Unicode/LocaleNames.hpp"

#include <memory>

#include <unicode/locdspnm.h>
#include <unicode/locid.h>

#include "Platform/Unicode/UTF16.hpp"

namespace platform::unicode {

std::optional<std::string> languageDisplayName(std::string_view languageCode, std::string_view localeIdentifier) {
    UDisplayContext contexts[] = {UDISPCTX_NO_SUBSTITUTE};
    std::unique_ptr<icu::LocaleDisplayNames> names(
        icu::LocaleDisplayNames::createInstance(icu::Locale(std::string(localeIdentifier).c_str()), contexts, 1));
    if (!names) return std::nullopt;
    icu::UnicodeString result;
    names->languageDisplayName(std::string(languageCode).c_str(), result);
    if (result.isBogus() || result.isEmpty()) return std::nullopt;
    return toUTF8(std::u16string_view(reinterpret_cast<const char16_t*>(result.getBuffer()), result.length()));
}

std::string defaultLocaleIdentifier() { return icu::Locale::getDefault().getName(); }

}  // namespace platform::unicode
