#include "Platform/Unicode/CaseMapping.hpp"

#include "Platform/Unicode/ICUString.hpp"

#include <unicode/locid.h>

namespace platform::unicode {

std::string lowercased(std::string_view text) {
    return fromICU(toICU(text).toLower(icu::Locale::getRoot()));
}

std::string uppercased(std::string_view text) {
    return fromICU(toICU(text).toUpper(icu::Locale::getRoot()));
}

}  // namespace platform::unicode
