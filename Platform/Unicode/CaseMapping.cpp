#include "Platform/Unicode/CaseMapping.hpp"

#include "Platform/Unicode/ICUString.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>

namespace platform::unicode {

std::string lowercased(std::string_view text) {
    return fromICU(toICU(text).toLower(icu::Locale::getRoot()));
}

std::string uppercased(std::string_view text) {
    return fromICU(toICU(text).toUpper(icu::Locale::getRoot()));
}

std::string caseFolded(std::string_view text) { return fromICU(toICU(text).foldCase(U_FOLD_CASE_DEFAULT)); }

}  // namespace platform::unicode
